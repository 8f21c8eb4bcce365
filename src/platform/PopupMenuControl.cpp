/*
 * Keeps a numbered list of entries beside a QMenu and carries changes from one to the other.
 * entry() checks a 1-based index and turns it into an element of m_entries, so the readers and
 * setters only have to handle its null result. Caption and enabled state live in the QAction
 * alone, while the checked flag is held in the entry and copied to the action. PopUpAt blocks in
 * the menu's event loop and then maps the chosen action back to its index.
 */
#include "PopupMenuControl.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPointer>

PopupMenuControl::PopupMenuControl(QObject* parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("m_cM"));
}

PopupMenuControl::~PopupMenuControl() = default;

const PopupMenuControl::Entry* PopupMenuControl::entry(int index) const
{
    // With three entries, 1 to 3 are valid, while 0 and 4 give nullptr. The returned pointer must
    // not be kept across AppendEntry or DeleteEntry, which move the elements.
    if (index < 1 || index > EntryCount())
        return nullptr;
    return &m_entries[std::size_t(index - 1)];
}

PopupMenuControl::Entry* PopupMenuControl::entry(int index)
{
    return const_cast<Entry*>(std::as_const(*this).entry(index));
}

// Entries already present get their pictures anew; later ones get theirs in AppendEntry, so images
// and entries may come in either order.
void PopupMenuControl::AttachImages(const QVariant& images)
{
    m_images = images;
    for (Entry& e : m_entries)
        applyIcon(e);
}

void PopupMenuControl::applyIcon(Entry& e) const
{
    // A value that does not convert yields an empty list. Every index is then out of range, and
    // the empty icon clears whatever picture the entry had.
    const QList<QIcon> icons = m_images.value<QList<QIcon>>();
    e.action->setIcon(e.iconIndex >= 0 && e.iconIndex < icons.size() ? icons[e.iconIndex]
                                                                     : QIcon());
}

int PopupMenuControl::AppendEntry(const QString& caption, const QString& helpText, int itemData,
                                  int parentIndex, int iconIndex, bool checked, bool enabled,
                                  const QString& key)
{
    // The menu is flat: the parent index is kept with the entry, as given.
    Entry e;
    e.action = m_menu->addAction(caption);
    e.action->setSeparator(caption == u"-");
    e.action->setStatusTip(helpText);
    e.action->setEnabled(enabled);
    e.key = key;
    e.helpText = helpText;
    e.itemData = itemData;
    e.parentIndex = parentIndex;
    e.iconIndex = iconIndex;
    e.checked = checked;
    e.action->setCheckable(checked);
    e.action->setChecked(checked);
    applyIcon(e);
    m_entries.push_back(e);
    // The new entry is the last, so the count is also its index: the first call returns 1.
    return EntryCount();
}

void PopupMenuControl::DeleteEntry(int index)
{
    Entry* e = entry(index);
    if (!e)
        return;
    // Without this m_default would point to a deleted action, and the next MakeEntryDefault would
    // change the font through it.
    if (m_default == e->action)
        m_default = nullptr;
    // Saved before the erase, after which e no longer refers to this entry.
    QAction* action = e->action;
    m_entries.erase(m_entries.begin() + (index - 1));
    m_menu->removeAction(action);
    delete action;
}

QString PopupMenuControl::EntryKey(int index) const
{
    const Entry* e = entry(index);
    return e ? e->key : QString();
}

QString PopupMenuControl::EntryCaption(int index) const
{
    const Entry* e = entry(index);
    return e ? e->action->text() : QString();
}

QString PopupMenuControl::EntryHelpText(int index) const
{
    const Entry* e = entry(index);
    return e ? e->helpText : QString();
}

int PopupMenuControl::EntryItemData(int index) const
{
    const Entry* e = entry(index);
    return e ? e->itemData : 0;
}

int PopupMenuControl::EntryParentIndex(int index) const
{
    const Entry* e = entry(index);
    return e ? e->parentIndex : 0;
}

int PopupMenuControl::EntryIconIndex(int index) const
{
    const Entry* e = entry(index);
    // 0 would name the first picture, so a missing entry answers -1.
    return e ? e->iconIndex : -1;
}

bool PopupMenuControl::IsEntryChecked(int index) const
{
    const Entry* e = entry(index);
    return e && e->checked;
}

void PopupMenuControl::CheckEntry(int index, bool checked)
{
    Entry* e = entry(index);
    if (!e)
        return;
    e->checked = checked;
    // Only a checked entry is checkable, so unchecked ones show no empty box.
    e->action->setCheckable(checked);
    e->action->setChecked(checked);
}

bool PopupMenuControl::IsEntryEnabled(int index) const
{
    const Entry* e = entry(index);
    return e && e->action->isEnabled();
}

void PopupMenuControl::EnableEntry(int index, bool enabled)
{
    if (Entry* e = entry(index))
        e->action->setEnabled(enabled);
}

bool PopupMenuControl::IsEntryDefault(int index) const
{
    const Entry* e = entry(index);
    return e && e->action == m_default;
}

void PopupMenuControl::MakeEntryDefault(int index, bool isDefault)
{
    const Entry* e = entry(index);
    if (!e)
        return;
    // If entry 1 is the default and entry 3 is made so, entry 1 loses its bold font first, then
    // m_default moves to entry 3. Clearing the flag on an entry that is not the default leaves the
    // real default alone.
    if (isDefault) {
        if (m_default && m_default != e->action)
            showDefault(m_default, false);
        m_default = e->action;
    } else if (m_default == e->action) {
        m_default = nullptr;
    } else {
        return;
    }
    showDefault(e->action, isDefault);
    // A null m_default leaves the menu with no default action.
    m_menu->setDefaultAction(m_default);
}

void PopupMenuControl::showDefault(QAction* action, bool isDefault) const
{
    QFont font = action->font();
    font.setBold(isDefault);
    action->setFont(font);
}

int PopupMenuControl::PopUpAt(int x, int y, int flags, bool returnIndex)
{
    Q_UNUSED(flags);
    Q_UNUSED(returnIndex);
    // The control may be released by work done inside the menu's own event loop.
    QPointer<PopupMenuControl> self(this);
    QAction* chosen = m_menu->exec(QPoint(x, y));
    if (!self)
        return 0;
    int index = 0;
    // The loop runs on past the match, because each entry's check mark has to be restored. The
    // chosen pointer is only compared, never dereferenced, since a handler run while the menu was
    // open may have deleted that action.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& e = m_entries[i];
        // A chosen checkable action toggles itself; the entry's own flag stays the truth.
        e.action->setChecked(e.checked);
        if (chosen && e.action == chosen)
            index = int(i) + 1;
    }
    return index;
}
