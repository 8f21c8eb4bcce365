/*
 * Subscribes a message box to the settings' store-failure signal; the handler keeps a reference to
 * the prompter, so the prompter must outlive the settings object.
 */
#include "SettingsFailureBox.h"

#include "Prompter.h"
#include "Settings.h"

void showSettingsFailures(Settings& settings, Prompter& prompter)
{
    QObject::connect(
        &settings, &Settings::storeFailed, &settings,
        [&prompter](const QString& location, const QString& reason) {
            // Both values go in through one arg() call, so a "%2" inside the path is not taken for
            // a placeholder.
            const QString text = QStringLiteral("Настройки не удаётся сохранить в файл\n%1\n%2\n"
                                                "Изменения действуют до выхода из программы.")
                                     .arg(location, reason);
            prompter.message(text, applicationTitle(), BoxIcon::Critical, BoxButtons::Ok);
        },
        Qt::QueuedConnection);
}
