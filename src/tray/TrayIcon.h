#pragma once

#include "NotifyShell.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>

class PopupMenuControl;
class QWidget;

// The error a menu operation raises for an index or key that names no entry.
struct MenuIndexError : std::out_of_range {
    MenuIndexError() : std::out_of_range("Subscript out of range") {}
    int number() const { return 9; }
};

// The tray icon component fTray: the icon record handed to the notification-area shell, the
// shell's mouse callbacks turned into events, and the popup menu with its wrapper operations.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(NotifyShell& shell, QObject* parent = nullptr);
    ~TrayIcon() override; // unloads when not unloaded yet

    void Initialise(quint32 hWndOwner);
    QString ToolTip() const;
    void setToolTip(const QString& sTip);
    quint32 IconHandle() const;
    void setIconHandle(quint32 hIcon);
    void setImageList(const QVariant& ils);
    // The close request of the component's window: delete request, menu released.
    void Unload();

    PopupMenuControl* PopupMenuObject() const;
    int AddMenuItem(const QString& sCaption, const QString& sKey, bool bDefault, int lItemData,
                    int lParentIndex, int lIconIndex, bool bChecked, bool bEnabled);
    void EnableMenuItem(int lIndex, bool bState);          // throws MenuIndexError
    void RemoveMenuItem(int iIndex);                       // throws MenuIndexError
    bool Default(const QVariant& vKey) const;              // throws MenuIndexError
    void setDefault(const QVariant& vKey, bool bState);    // throws MenuIndexError
    bool Checked(const QVariant& vKey) const;              // throws MenuIndexError
    void setChecked(const QVariant& vKey, bool bState);    // throws MenuIndexError
    void ShowMenu();

Q_SIGNALS:
    void SysTrayMouseDown(int eButton);
    void SysTrayMouseUp(int eButton);
    void SysTrayMouseMove();
    void SysTrayDoubleClick(int eButton);
    void MenuClick(int lIndex, const QString& sKey);

private:
    void send(int message);
    void onCallback(quint32 hWnd, quint32 uCallbackMessage, quint32 lParam);
    bool IsValidMenuIndex(int index) const;
    bool ResolveMenuItem(const QVariant& vKey, int& index) const;
    int resolvedIndex(const QVariant& vKey) const; // throws MenuIndexError

    NotifyShell& m_shell;
    // The component's own window: never shown; it names the icon to the shell.
    std::unique_ptr<QWidget> m_window;
    notify::IconRecord m_record;
    QString m_tip; // the tip field: the text, a NUL, spaces up to 64 characters
    QPointer<PopupMenuControl> m_cM;
    bool m_shown = false;
};
