#include "Handles.h"

#include <QHash>
#include <QObject>
#include <QPointer>

namespace {

struct Registry {
    // Window and icon numbers come from one counter, so a number never means both.
    quint32 next = 0x100;
    QHash<const QObject*, quint32> byWindow;
    QHash<quint32, QPointer<QObject>> windows;
    QHash<qint64, quint32> byIconKey;
    QHash<quint32, QIcon> icons;

    quint32 take() { return next++; }
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

quint32 windowHandle(QObject* window)
{
    if (!window)
        return 0;
    Registry& r = registry();
    const auto found = r.byWindow.constFind(window);
    // An address can be reused by a new object after the old one died; the guarded pointer
    // tells the two apart.
    if (found != r.byWindow.cend() && r.windows.value(*found) == window)
        return *found;
    if (found != r.byWindow.cend())
        r.windows.remove(*found);
    const quint32 h = r.take();
    r.byWindow.insert(window, h);
    r.windows.insert(h, window);
    return h;
}

QObject* windowFromHandle(quint32 hWnd)
{
    return registry().windows.value(hWnd);
}

quint32 iconHandle(const QIcon& icon)
{
    if (icon.isNull())
        return 0;
    Registry& r = registry();
    const qint64 key = icon.cacheKey();
    if (const auto found = r.byIconKey.constFind(key); found != r.byIconKey.cend())
        return *found;
    const quint32 h = r.take();
    r.byIconKey.insert(key, h);
    r.icons.insert(h, icon);
    return h;
}

QIcon iconFromHandle(quint32 hIcon)
{
    return registry().icons.value(hIcon);
}
