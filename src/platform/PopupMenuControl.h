#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QAction;
class QMenu;

// The popup-menu control over QMenu. Entries are numbered from 1 in the order they were added,
// separators (caption "-") included; the numbers close up after DeleteEntry. An index that
// names no entry is ignored by the setters and gives false, 0 or the empty text to the readers.
class PopupMenuControl : public QObject {
    Q_OBJECT
public:
    explicit PopupMenuControl(QObject* parent = nullptr);
    ~PopupMenuControl() override;

    void SetOwner(quint32 hWnd) { m_owner = hWnd; }
    quint32 Owner() const { return m_owner; }
    // An image list is a QList<QIcon> in a QVariant; entries' icon indexes count from 0 in it.
    // Anything else is kept but gives no pictures.
    void AttachImages(const QVariant& images);
    QVariant Images() const { return m_images; }

    int AppendEntry(const QString& caption, const QString& helpText, int itemData, int parentIndex,
                    int iconIndex, bool checked, bool enabled, const QString& key);
    int EntryCount() const { return int(m_entries.size()); }
    void DeleteEntry(int index);

    QString EntryKey(int index) const;
    QString EntryCaption(int index) const;
    QString EntryHelpText(int index) const;
    int EntryItemData(int index) const;
    int EntryParentIndex(int index) const;
    int EntryIconIndex(int index) const;
    bool IsEntryChecked(int index) const;
    void CheckEntry(int index, bool checked);
    bool IsEntryEnabled(int index) const;
    void EnableEntry(int index, bool enabled);
    bool IsEntryDefault(int index) const;
    // One entry at most is the default, shown bold as on desktop menus; making another one the
    // default takes the flag from the first.
    void MakeEntryDefault(int index, bool isDefault);

    // Shows the menu at (x, y) on the screen and returns once it has closed: the chosen entry's
    // index, or 0 when it was dismissed. The flags and the last argument are accepted for the
    // caller's sake; the menu opens with its top left corner at the point.
    // Deleting the control while its menu is open closes the menu; PopUpAt then returns 0.
    int PopUpAt(int x, int y, int flags, bool returnIndex);

    // The menu widget, for tests that drive the real popup.
    QMenu* menu() const { return m_menu.get(); }

private:
    struct Entry {
        QAction* action = nullptr;
        QString key;
        QString helpText;
        int itemData = 0;
        int parentIndex = 0;
        int iconIndex = -1;
        bool checked = false;
    };
    const Entry* entry(int index) const;
    Entry* entry(int index);
    void applyIcon(Entry& e) const;
    void showDefault(QAction* action, bool isDefault) const;

    std::unique_ptr<QMenu> m_menu;
    std::vector<Entry> m_entries;
    QAction* m_default = nullptr;
    QVariant m_images;
    quint32 m_owner = 0;
};
