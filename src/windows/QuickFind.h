#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

class QKeyEvent;
class QLabel;
class QListView;

// Typing in a list searches it: each typed character extends a search text, the first entry
// containing it becomes current, and a label under the list shows the text; the arrow keys then
// move on to the next or previous entry containing it. One object per list, owning the list's
// search text and being the only writer of its label, which sizes itself to the text.
//
// It watches the list's key and focus events itself (an event filter on the list): a filter
// the window installs afterwards sees each key first, so the window handles its own keys (Enter)
// before the search does.
//
// The entries are searched in a case-folded copy of their texts, all in one text, kept beside
// the list's model and in step with it: any change to the model marks the copy stale, and it is
// built again once the list has painted, or at the next key if that comes first. A key then
// costs one case-sensitive search through that text instead of a case-insensitive comparison
// per entry.
class QuickFind : public QObject {
    Q_OBJECT
public:
    // list and label must outlive this object; the list's model is the one it has now.
    QuickFind(QListView& list, QLabel& label, QObject* parent = nullptr);

    QString searchText() const { return m_searchText; }

    // The focus has entered the list: the search starts afresh, the label shows nothing.
    void restart();

    // A key pressed in the list. True when the key is consumed, so the list's own key handling
    // (its first-letter selection) must not run; false leaves the key to the list.
    bool keyPress(const QKeyEvent& key);

    // A key released in the list. After the list has moved its current entry one down (or up)
    // on the press, the down (up) arrow moves on to the first entry at or below (above) it that
    // contains the search text. True when such an entry was found.
    bool keyRelease(const QKeyEvent& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    void showSearchText();
    // The first row from `from` on, going by step (1 or -1), that contains the search text; -1
    // when none does.
    int findRow(int from, int step);
    void makeCurrent(int row);
    void markStale();
    void fold();

    QListView& m_list;
    QLabel& m_label;
    QString m_searchText;
    QString m_folded;        // every entry's folded text, one after another
    QList<qsizetype> m_ends; // where each entry's folded text ends in m_folded
    bool m_stale = true;
    bool m_foldPosted = false;
};

// Whether an entry matches a search text, as the search decides it: both case-folded, the
// text anywhere in the entry; the empty text matches every entry.
bool quickFindMatches(QStringView entry, QStringView searchText);
// Appends the text case-folded, character by character (the folding a case-insensitive
// comparison applies), to out.
void quickFindFold(QStringView text, QString& out);
