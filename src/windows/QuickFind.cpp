#include "QuickFind.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStringListModel>

bool quickFindMatches(QStringView entry, QStringView searchText)
{
    return entry.contains(searchText, Qt::CaseInsensitive);
}

QuickFind::QuickFind(QListView& list, QLabel& label, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_label(label)
{
}

void QuickFind::restart()
{
    m_searchText.clear();
    showSearchText();
}

bool QuickFind::keyPress(const QKeyEvent& key)
{
    // Ctrl+H types the Backspace character, and is Backspace here as it is on Windows.
    const bool ctrlH = key.key() == Qt::Key_H && key.modifiers() == Qt::ControlModifier;
    switch (ctrlH ? int(Qt::Key_Backspace) : key.key()) {
    case Qt::Key_Escape:
        m_searchText.clear();
        break;
    case Qt::Key_Backspace:
        // With nothing typed the key is the list's.
        if (m_searchText.isEmpty())
            return false;
        if (!ctrlH && (key.modifiers() & Qt::ControlModifier))
            m_searchText.clear();
        else
            m_searchText.chop(1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        // Keys that type nothing (arrows, Home, function keys) move in the list.
        if (key.text().isEmpty())
            return false;
        m_searchText = m_searchText.isEmpty() ? key.text().toUpper() : m_searchText + key.text();
        break;
    }
    if (const int row = findRow(0, 1); row >= 0)
        makeCurrent(row);
    showSearchText();
    return true;
}

bool QuickFind::keyRelease(const QKeyEvent& key)
{
    // A held key's repeats are presses: only its real release moves on to a match.
    if (key.isAutoRepeat() || m_searchText.isEmpty())
        return false;
    int step = 0;
    if (key.key() == Qt::Key_Down)
        step = 1;
    else if (key.key() == Qt::Key_Up)
        step = -1;
    else
        return false;
    // The list has already moved its current entry on the press: the search starts there.
    const QAbstractItemModel* model = m_list.model();
    const int count = model ? model->rowCount(m_list.rootIndex()) : 0;
    const int current = m_list.currentIndex().row();
    const int row = findRow(step > 0 ? qMax(current, 0) : qMin(current, count - 1), step);
    if (row < 0)
        return false;
    makeCurrent(row);
    return true;
}

void QuickFind::showSearchText()
{
    m_label.setText(m_searchText);
    m_label.adjustSize();
}

int QuickFind::findRow(int from, int step) const
{
    const QAbstractItemModel* model = m_list.model();
    if (!model)
        return -1;
    const QModelIndex root = m_list.rootIndex();
    const int count = model->rowCount(root);
    // A string list model hands all its texts over at once (shared, not copied), so a long
    // list is searched without a model call per entry.
    if (const auto* strings = qobject_cast<const QStringListModel*>(model);
        strings && m_list.modelColumn() == 0 && !root.isValid()) {
        const QStringList texts = strings->stringList();
        for (int row = from; row >= 0 && row < count; row += step) {
            if (quickFindMatches(texts[row], m_searchText))
                return row;
        }
        return -1;
    }
    for (int row = from; row >= 0 && row < count; row += step) {
        const QModelIndex index = model->index(row, m_list.modelColumn(), root);
        if (quickFindMatches(index.data(Qt::DisplayRole).toString(), m_searchText))
            return row;
    }
    return -1;
}

// Through the view, so the list's selection handling runs as for a user's choice.
void QuickFind::makeCurrent(int row)
{
    m_list.setCurrentIndex(m_list.model()->index(row, m_list.modelColumn(), m_list.rootIndex()));
}
