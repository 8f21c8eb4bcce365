#pragma once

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
// The owner feeds it the list's key and focus events, after handling its own keys (Enter).
class QuickFind : public QObject {
    Q_OBJECT
public:
    // list and label must outlive this object.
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

private:
    void showSearchText();
    // The first row from `from` on, going by step (1 or -1), that contains the search text; -1
    // when none does.
    int findRow(int from, int step) const;
    void makeCurrent(int row);

    QListView& m_list;
    QLabel& m_label;
    QString m_searchText;
};

// Whether an entry matches a search text: case-insensitive, anywhere in the entry; the empty
// text matches every entry. Allocates nothing, so a long list is searched at every key.
bool quickFindMatches(QStringView entry, QStringView searchText);
