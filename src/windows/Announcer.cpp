/*
 * Gives a one-pixel widget the accessible role of a notification, through a factory the first
 * instance installs, and shows it anew for each message.
 */
#include "Announcer.h"

#include <QAccessibleWidget>

namespace {

QAccessibleInterface* announcerFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("Announcer") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    // Null leaves other classes to the remaining factories.
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget* parent)
    : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(announcerFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("announcer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Shown it must be, for the screen reader to speak it; one pixel draws nothing.
    setGeometry(0, 0, 1, 1);
    hide();
}

void Announcer::announce(const QString& message)
{
    // show() does nothing on a visible widget, so a second message needs this to appear as a new
    // notification.
    hide();
    setAccessibleName(message);
    show();
}
