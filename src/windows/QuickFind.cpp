#include "QuickFind.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStringListModel>

#include <algorithm>
#include <array>

namespace {

// Posted after the list's repaint (update requests wait at low priority): the copy is built
// once the filled list is on the screen.
constexpr int kFoldPriority = Qt::LowEventPriority - 1;
const QEvent::Type kFoldEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

namespace {

// Every UTF-16 code unit's folded form (simple case folding, the one a case-insensitive
// comparison applies), so a long list folds with one load per character. Surrogates map to
// themselves; a pair is folded as a whole afterwards.
const std::array<char16_t, 0x10000>& foldTable()
{
    static const std::array<char16_t, 0x10000> table = [] {
        std::array<char16_t, 0x10000> t{};
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char32_t folded = QChar::isSurrogate(c) ? c : QChar::toCaseFolded(c);
            t[c] = folded < 0x10000 ? char16_t(folded) : char16_t(c);
        }
        return t;
    }();
    return table;
}

// Where needle (not empty) next occurs in text at or after from (step 1) or at or before from
// (step -1), or -1: its first character is looked for, a vectorised search forwards, and the
// rest compared there. A general substring search costs several times more per character.
qsizetype findText(QStringView text, QStringView needle, qsizetype from, int step)
{
    const QChar first = needle.front();
    for (qsizetype at = from; at >= 0; at += step) {
        at = step > 0 ? text.indexOf(first, at) : text.lastIndexOf(first, at);
        if (at < 0 || text.size() - at < needle.size()) {
            if (at < 0 || step > 0)
                return -1;
            continue;
        }
        if (text.sliced(at, needle.size()) == needle)
            return at;
    }
    return -1;
}

} // namespace

void quickFindFold(QStringView text, QString& out)
{
    const std::array<char16_t, 0x10000>& table = foldTable();
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char16_t* dst = reinterpret_cast<char16_t*>(out.data()) + start;
    const char16_t* src = text.utf16();
    bool surrogates = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        dst[i] = table[src[i]];
        surrogates |= QChar::isSurrogate(src[i]);
    }
    if (!surrogates)
        return;
    // Characters beyond the Basic Multilingual Plane: rare, folded as whole code points.
    for (qsizetype i = start; i + 1 < out.size(); ++i) {
        if (out[i].isHighSurrogate() && out[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(out[i], out[i + 1]));
            out[i] = QChar::highSurrogate(folded);
            out[i + 1] = QChar::lowSurrogate(folded);
            ++i;
        }
    }
}

bool quickFindMatches(QStringView entry, QStringView searchText)
{
    QString foldedEntry;
    QString foldedText;
    quickFindFold(entry, foldedEntry);
    quickFindFold(searchText, foldedText);
    return foldedEntry.contains(foldedText);
}

QuickFind::QuickFind(QListView& list, QLabel& label, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_label(label)
{
    m_list.installEventFilter(this);
    if (QAbstractItemModel* model = m_list.model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &QuickFind::markStale);
        connect(model, &QAbstractItemModel::layoutChanged, this, &QuickFind::markStale);
        connect(model, &QAbstractItemModel::dataChanged, this, &QuickFind::markStale);
        connect(model, &QAbstractItemModel::rowsInserted, this, &QuickFind::markStale);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &QuickFind::markStale);
        connect(model, &QAbstractItemModel::rowsMoved, this, &QuickFind::markStale);
    }
    markStale();
}

bool QuickFind::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_list)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyPress(*static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
        keyRelease(*static_cast<QKeyEvent*>(event));
        return false;
    case QEvent::FocusIn:
        restart();
        return false;
    default:
        return false;
    }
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

void QuickFind::markStale()
{
    m_stale = true;
    if (m_foldPosted)
        return;
    m_foldPosted = true;
    QCoreApplication::postEvent(this, new QEvent(kFoldEvent), kFoldPriority);
}

void QuickFind::customEvent(QEvent* event)
{
    if (event->type() != kFoldEvent)
        return;
    m_foldPosted = false;
    if (m_stale)
        fold();
}

void QuickFind::fold()
{
    m_stale = false;
    m_folded.clear();
    m_ends.clear();
    const QAbstractItemModel* model = m_list.model();
    if (!model)
        return;
    const QModelIndex root = m_list.rootIndex();
    const int count = model->rowCount(root);
    m_ends.reserve(count);
    // A string list model hands all its texts over at once (shared, not copied).
    if (const auto* strings = qobject_cast<const QStringListModel*>(model);
        strings && m_list.modelColumn() == 0 && !root.isValid()) {
        const QStringList texts = strings->stringList();
        qsizetype total = 0;
        for (const QString& text : texts)
            total += text.size();
        m_folded.reserve(total);
        for (const QString& text : texts) {
            quickFindFold(text, m_folded);
            m_ends.append(m_folded.size());
        }
        return;
    }
    for (int row = 0; row < count; ++row) {
        const QModelIndex index = model->index(row, m_list.modelColumn(), root);
        quickFindFold(index.data(Qt::DisplayRole).toString(), m_folded);
        m_ends.append(m_folded.size());
    }
}

int QuickFind::findRow(int from, int step)
{
    if (m_stale)
        fold();
    const int count = int(m_ends.size());
    if (from < 0 || from >= count)
        return -1;
    if (m_searchText.isEmpty())
        return from;
    QString needle;
    quickFindFold(m_searchText, needle);
    const qsizetype length = needle.size();
    const auto start = [this](int row) { return row == 0 ? 0 : m_ends[row - 1]; };
    // The entry whose text holds position at (entries are never split by a match: one that
    // runs into the next entry is no match of either).
    const auto rowAt = [this](qsizetype at) {
        return int(std::upper_bound(m_ends.cbegin(), m_ends.cend(), at) - m_ends.cbegin());
    };
    const QStringView folded(m_folded);
    if (step > 0) {
        for (qsizetype at = start(from);;) {
            at = findText(folded, needle, at, 1);
            if (at < 0)
                return -1;
            const int row = rowAt(at);
            if (at + length <= m_ends[row])
                return row;
            at = m_ends[row];
        }
    }
    for (qsizetype at = m_ends[from] - length;;) {
        if (at < 0)
            return -1;
        at = findText(folded, needle, at, -1);
        if (at < 0)
            return -1;
        const int row = rowAt(at);
        if (at + length <= m_ends[row])
            return row;
        at = m_ends[row] - length;
    }
}

// Through the view, so the list's selection handling runs as for a user's choice.
void QuickFind::makeCurrent(int row)
{
    m_list.setCurrentIndex(m_list.model()->index(row, m_list.modelColumn(), m_list.rootIndex()));
}
