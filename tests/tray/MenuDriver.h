#pragma once

#include <QApplication>
#include <QMenu>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <functional>

// Drives a popup menu that a nested exec opens: once a menu is the active popup, runs the step
// on it. The step must close the menu (choose an entry or dismiss it), or the exec goes on.
class MenuDriver : public QObject {
public:
    explicit MenuDriver(std::function<void(QMenu*)> step) : m_step(std::move(step))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                m_timer.stop();
                ++opened;
                m_step(menu);
            }
        });
        m_timer.start(5);
    }

    int opened = 0;

    static void click(QMenu* menu, int index)
    {
        QAction* action = menu->actions().at(index - 1);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    static void dismiss(QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); }

private:
    QTimer m_timer;
    std::function<void(QMenu*)> m_step;
};
