/*
 * Checks the search-as-you-type of a list by sending real key events to a small window and reading
 * back the search text, the label and the current entry. A test builds a SearchWindow, waits for
 * ready(), since focus and keys need an active window, and then sends keys through press(), which
 * also records whether the search consumed the key or left it to the list. The matching rule is
 * tested on its own through quickFindMatches(). Global data runs the whole set twice, once for
 * each kind of list.
 */
#include "QuickFind.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A window with one searchable list and its label, the list focused; it hands the list's key
// and focus events to the search as the calculation window does. The list is a list widget or
// a view over a string list model, as the run's global data says: the search reads the two
// differently.
struct SearchWindow : QObject {
    // Has to stay ahead of the label and the line edit: both are created with &window as parent in
    // their initialisers, and members are constructed in order of declaration. As parent it also
    // deletes them and the list.
    QWidget window;
    QListView* list = nullptr;
    QLabel* label = new QLabel(&window);
    QLineEdit* other = new QLineEdit(&window);
    QuickFind* search = nullptr;
    // Counts selectionChanged signals since construction, set-up included, so a test compares it
    // with a value it took earlier.
    int selections = 0;
    // press() sets this to true and eventFilter() clears it when the key gets past the search; it
    // is meaningful only after press().
    bool lastPressConsumed = false;
    int pressing = 0; // the key press() sends

    explicit SearchWindow(const QStringList& entries)
    {
        // The global row exists only while a test function runs, so a SearchWindow cannot be
        // created outside one.
        QFETCH_GLOBAL(bool, stringModel);
        if (stringModel) {
            list = new QListView(&window);
            // setModel() does not take ownership; the list is made the model's parent so that the
            // model is deleted with it.
            list->setModel(new QStringListModel(entries, list));
        } else {
            auto* widget = new QListWidget(&window);
            widget->addItems(entries);
            list = widget;
        }
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(list);
        layout->addWidget(label);
        layout->addWidget(other);
        // Installed before the search's own filter, so it sees only the keys the search left.
        list->installEventFilter(this);
        // Qt asks the most recently installed event filter first. Creating the search before the
        // installEventFilter() call above would let this window see keys the search then consumes,
        // and lastPressConsumed would be wrong.
        search = new QuickFind(*list, *label, &window);
        // Connected only now because setting a model gives the view a new selection model; a
        // connection made earlier would listen to the wrong one.
        QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, list,
                         [this] { ++selections; });
        window.show();
        window.activateWindow();
        list->setFocus();
    }
    bool ready() { return QTest::qWaitForWindowActive(&window) && list->hasFocus(); }
    int currentRow() const { return list->currentIndex().row(); }
    // Row -1 gives an invalid index, which leaves the list without a current entry. The typing
    // rows that start at -1 rely on it, as a list can pick a current entry when it gets the focus.
    void setCurrentRow(int row) { list->setCurrentIndex(list->model()->index(row, 0)); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Modifier keys come as presses of their own.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == pressing)
            lastPressConsumed = false;
        // The filter only watches. Returning true would stop the key here, and the list's own
        // handling, which keysLeftToTheList() checks, would never happen.
        return false;
    }
};

// One key: a typed character (its text, Cyrillic included), or a Qt key with modifiers.
struct Key {
    Qt::Key key = Qt::Key_unknown;
    QString text;
    Qt::KeyboardModifiers modifiers;
};

// Qt's codes for letter keys are the upper-case characters, so "к" is sent as key 0x041A with the
// text "к". An upper-case letter gets no Shift modifier; only the text tells the two cases apart.
Key typed(QChar c)
{
    return {Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier};
}

QList<Key> typed(const QString& text)
{
    QList<Key> keys;
    for (QChar c : text)
        keys.append(typed(c));
    return keys;
}

// These keys carry control characters as text, as they do from a keyboard. A non-empty text
// therefore does not mean that a character was typed.
const Key kBackspace{Qt::Key_Backspace, u"\b"_s, Qt::NoModifier};
const Key kCtrlBackspace{Qt::Key_Backspace, u"\x7f"_s, Qt::ControlModifier};
const Key kEscape{Qt::Key_Escape, u"\x1b"_s, Qt::NoModifier};

// Presumes the key consumed until eventFilter() sees it. Both fields must be set before the event
// goes out, because the filter runs inside sendKeyEvent(). A click is a press and a release, and
// the flag follows the press alone.
void press(SearchWindow& w, const Key& key)
{
    w.lastPressConsumed = true;
    w.pressing = key.key;
    QTest::sendKeyEvent(QTest::Click, w.list, key.key, key.text, key.modifiers);
}

} // namespace

// Has to stand at global scope, after the unnamed namespace is closed, and before addColumn<Key>()
// and QFETCH use the type.
Q_DECLARE_METATYPE(Key)

class TestCalcFind : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void matching_data();
    void matching();
    void typing_data();
    void typing();
    void keysLeftToTheList_data();
    void keysLeftToTheList();
    void arrows_data();
    void arrows();
    void arrowsWithoutSearchText();
    void arrowUpPassesTextsAcrossEntries();
    void searchFollowsTheListsChanges();
    void focusEmptiesLabel();
    void labelSizesItselfToCaption();
};

// Being global data, these two rows multiply the others: the 8 rows of arrows() make 16 runs.
// Tests without a table of their own run twice.
void TestCalcFind::initTestCase_data()
{
    QTest::addColumn<bool>("stringModel");
    QTest::newRow("list widget") << false;
    QTest::newRow("string list model") << true;
}

void TestCalcFind::matching_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<bool>("matches");

    QTest::newRow("anywhere in the entry") << u"Гороховый суп"_s << u"Суп"_s << true;
    QTest::newRow("upper-case entry") << u"СУП с клёцками"_s << u"суп"_s << true;
    // Ignoring case must not turn into ignoring diacritics: "клёцки" does not contain "кле".
    QTest::newRow("ё is its own letter") << u"клёцки"_s << u"КЛЕ"_s << false;
    QTest::newRow("Latin too") << u"Fish & chips"_s << u"CHIP"_s << true;
    QTest::newRow("Ё and Ukrainian letters") << u"ЁЛКА, ЇЖАК"_s << u"ёлка, їж"_s << true;
    QTest::newRow("Greek, by Qt's folding") << u"ΣΟΦΊΑ"_s << u"σοφία"_s << true;
    // Each of these letters is a surrogate pair, D801 DC00 and D801 DC28. Folding one QChar at a
    // time would leave them different, so case has to be folded by whole code points.
    QTest::newRow("beyond the BMP") << u"\U00010400x"_s << u"\U00010428X"_s << true;
    QTest::newRow("digits and signs stay") << u"№ 12-А"_s << u"№ 12-а"_s << true;
    QTest::newRow("empty matches all") << u"Каша"_s << QString() << true;
    QTest::newRow("empty entry") << QString() << u"К"_s << false;
    QTest::newRow("longer than the entry") << u"Суп"_s << u"Супы"_s << false;
}

void TestCalcFind::matching()
{
    QFETCH(QString, entry);
    QFETCH(QString, searchText);
    QFETCH(bool, matches);
    QCOMPARE(quickFindMatches(entry, searchText), matches);
}

// startRow is the current row before the first key, with -1 for none; text and row are what is
// expected after the last key.
void TestCalcFind::typing_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QList<Key>>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");

    const QStringList kasha{u"Каша"_s, u"Окрошка"_s};
    const QStringList soups{u"Борщ"_s, u"Гороховый суп"_s, u"Суп-лапша"_s};
    QTest::newRow("first letter upper-cased, first match wins")
        << kasha << -1 << typed(u"к"_s) << u"К"_s << 0;
    QTest::newRow("next letter appended as typed") << kasha << -1 << typed(u"ка"_s) << u"Ка"_s << 0;
    QTest::newRow("match anywhere in the entry") << soups << -1 << typed(u"суп"_s) << u"Суп"_s << 1;
    QTest::newRow("the last entry is searched too") << soups << -1 << typed(u"л"_s) << u"Л"_s << 2;
    QTest::newRow("upper-case typing finds lower-case text")
        << soups << -1 << typed(u"ГО"_s) << u"ГО"_s << 1;
    QTest::newRow("no match keeps the current entry") << kasha << 1 << typed(u"ж"_s) << u"Ж"_s << 1;
    QTest::newRow("empty list") << QStringList{} << -1 << typed(u"к"_s) << u"К"_s << -1;
    // Joined together, "Суп" and "Пюре" would contain "пп" where they meet. Only row 2 has it
    // within one entry.
    QTest::newRow("a text across two entries is no match")
        << QStringList{u"Суп"_s, u"Пюре"_s, u"Суп с пп"_s} << -1 << typed(u"пп"_s) << u"Пп"_s << 2;
    // "П" finds row 1, the "п" ending "суп"; "П-" moves on to row 2. Deleting the hyphen has to go
    // back to row 1, so a shortened text is searched from the top and not from the current entry.
    QTest::newRow("backspace shortens")
        << soups << -1 << (typed(u"п-"_s) << kBackspace) << u"П"_s << 1;
    QTest::newRow("backspace to empty selects the first")
        << soups << 2 << (typed(u"ш"_s) << kBackspace) << QString() << 0;
    QTest::newRow("escape empties and selects the first")
        << soups << 2 << (typed(u"ш"_s) << kEscape) << QString() << 0;
    // Escape is consumed even when there is nothing to clear, unlike Backspace, which
    // keysLeftToTheList() expects to pass through.
    QTest::newRow("escape with nothing typed selects the first")
        << soups << 2 << QList<Key>{kEscape} << QString() << 0;
    // Both letters go at once; a plain Backspace would leave "Л" and stay on row 2.
    QTest::newRow("ctrl+backspace empties")
        << soups << 1 << (typed(u"ла"_s) << kCtrlBackspace) << QString() << 0;
}

// Every key here is consumed, the label shows the search text and the list's selection
// handling runs for each new current entry.
void TestCalcFind::typing()
{
    QFETCH(QStringList, entries);
    QFETCH(int, startRow);
    QFETCH(QList<Key>, keys);
    QFETCH(QString, text);
    QFETCH(int, row);

    SearchWindow w(entries);
    QVERIFY(w.ready());
    w.setCurrentRow(startRow);
    // Read after the start row is set, so that the set-up's own selection change is not counted.
    const int before = w.selections;

    for (const Key& key : keys) {
        press(w, key);
        QVERIFY(w.lastPressConsumed);
    }
    QCOMPARE(w.search->searchText(), text);
    QCOMPARE(w.label->text(), text);
    QCOMPARE(w.currentRow(), row);
    // Comparing only the first and last rows works because no data row leaves its start entry and
    // comes back. Keys that did so would raise the count with row equal to startRow and fail here.
    QCOMPARE(w.selections > before, row != startRow);
}

// The test starts on row 1 of three entries, so an expected 1 means the list did not move either.
// Tab moves the focus, not the entry.
void TestCalcFind::keysLeftToTheList_data()
{
    QTest::addColumn<Key>("key");
    QTest::addColumn<int>("row"); // where the list's own handling puts the current entry

    QTest::newRow("backspace with nothing typed") << kBackspace << 1;
    QTest::newRow("ctrl+backspace with nothing typed") << kCtrlBackspace << 1;
    QTest::newRow("down arrow") << Key{Qt::Key_Down, QString(), Qt::NoModifier} << 2;
    QTest::newRow("home") << Key{Qt::Key_Home, QString(), Qt::NoModifier} << 0;
    QTest::newRow("tab") << Key{Qt::Key_Tab, u"\t"_s, Qt::NoModifier} << 1;
}

void TestCalcFind::keysLeftToTheList()
{
    QFETCH(Key, key);
    QFETCH(int, row);

    SearchWindow w({u"Каша"_s, u"Окрошка"_s, u"Щи"_s});
    QVERIFY(w.ready());
    w.setCurrentRow(1);
    // A text the search never wrote: if the search touched its label for a key it leaves to the
    // list, this text would be gone.
    w.label->setText(u"прежний"_s);

    press(w, key);
    QVERIFY(!w.lastPressConsumed);
    QCOMPARE(w.label->text(), u"прежний"_s);
    QVERIFY(w.search->searchText().isEmpty());
    QCOMPARE(w.currentRow(), row);
}

// "Суп" matches rows 0, 2 and 4 of the six entries. Down from 0 lands on 1, which does not match,
// and goes on to 2; down from 4 lands on 5, finds nothing further and stays there.
void TestCalcFind::arrows_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("row");

    // The list moves one entry on the press, the search on from there on the release.
    QTest::newRow("down moves on to the next match") << 0 << Qt::Key_Down << 2;
    QTest::newRow("down stays on a match") << 1 << Qt::Key_Down << 2;
    QTest::newRow("down below the last match stays") << 4 << Qt::Key_Down << 5;
    QTest::newRow("up moves back to a match") << 4 << Qt::Key_Up << 2;
    QTest::newRow("up reaches the first entry") << 2 << Qt::Key_Up << 0;
    QTest::newRow("up from the top match stays") << 0 << Qt::Key_Up << 0;
    QTest::newRow("other keys do nothing") << 0 << Qt::Key_Left << 0;
    // Row 5 is not a match, yet it stays current: releasing End does not set the search going as
    // an arrow does.
    QTest::newRow("end is the list's") << 0 << Qt::Key_End << 5;
}

void TestCalcFind::arrows()
{
    QFETCH(int, from);
    QFETCH(Qt::Key, key);
    QFETCH(int, row);

    SearchWindow w(
        {u"Гороховый суп"_s, u"Каша"_s, u"СУП с клёцками"_s, u"Борщ"_s, u"Суп-лапша"_s, u"Чай"_s});
    QVERIFY(w.ready());
    for (const Key& k : typed(u"суп"_s))
        press(w, k);
    // Placed after the typing, which moves the current entry itself. Setting the row leaves the
    // search text alone, so the arrows still have "Суп" to look for.
    w.setCurrentRow(from);

    QTest::keyClick(w.list, key);
    QCOMPARE(w.currentRow(), row);
    QCOMPARE(w.search->searchText(), u"Суп"_s);
}

// With nothing typed, an arrow is the list's plain one-entry step. On an empty list neither typing
// nor arrows may produce a current entry, so the row stays -1.
void TestCalcFind::arrowsWithoutSearchText()
{
    SearchWindow w({u"Каша"_s, u"Суп"_s, u"Щи"_s});
    QVERIFY(w.ready());
    w.setCurrentRow(0);
    QTest::keyClick(w.list, Qt::Key_Down);
    QCOMPARE(w.currentRow(), 1);

    SearchWindow empty({});
    QVERIFY(empty.ready());
    for (const Key& k : typed(u"суп"_s))
        press(empty, k);
    QTest::keyClick(empty.list, Qt::Key_Down);
    QTest::keyClick(empty.list, Qt::Key_Up);
    QCOMPARE(empty.currentRow(), -1);
}

// It is gaining the focus, not losing it, that starts a new search, and the text is cleared in the
// label and in the search alike.
void TestCalcFind::focusEmptiesLabel()
{
    SearchWindow w({u"Каша"_s});
    QVERIFY(w.ready());
    for (const Key& k : typed(u"ка"_s))
        press(w, k);
    QCOMPARE(w.label->text(), u"Ка"_s);

    w.other->setFocus();
    QCOMPARE(w.label->text(), u"Ка"_s); // leaving keeps it
    w.list->setFocus();
    QVERIFY(w.label->text().isEmpty());
    QVERIFY(w.search->searchText().isEmpty());
    // What the label shows is what a screen reader reads for it.
    QVERIFY(QAccessible::queryAccessibleInterface(w.label)->text(QAccessible::Name).isEmpty());
}

void TestCalcFind::labelSizesItselfToCaption()
{
    SearchWindow w({u"Гороховый суп"_s});
    QVERIFY(w.ready());
    // Until now the layout has decided the label's size. Restarting gives the size for an empty
    // search text, the baseline the typed text must exceed.
    w.search->restart();
    const QSize empty = w.label->size();

    for (const Key& k : typed(u"гороховый"_s))
        press(w, k);
    QCOMPARE(w.label->text(), u"Гороховый"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(w.label)->text(QAccessible::Name),
             u"Гороховый"_s);
    QVERIFY(w.label->width() > empty.width());
    QCOMPARE(w.label->size(), w.label->sizeHint());
}

// "Пп" runs from the first entry into the second, which is neither's match: going up finds none
// and leaves the entry where the list moved.
void TestCalcFind::arrowUpPassesTextsAcrossEntries()
{
    SearchWindow w({u"Суп"_s, u"Пюре"_s, u"Чай"_s});
    QVERIFY(w.ready());
    for (const Key& k : typed(u"пп"_s))
        press(w, k);
    QCOMPARE(w.search->searchText(), u"Пп"_s);
    // Typing found no match, so the start is set by hand: Up then lands on "Пюре", the second half
    // of the false match.
    w.setCurrentRow(2);
    QTest::keyClick(w.list, Qt::Key_Up);
    QCOMPARE(w.currentRow(), 1);
}

// Entries changed, added and removed after the list was filled are searched as they are now,
// whether the next key comes at once or after the event loop has run.
void TestCalcFind::searchFollowsTheListsChanges()
{
    SearchWindow w({u"Каша"_s, u"Суп"_s, u"Компот"_s});
    QVERIFY(w.ready());
    // Working through the base model class lets the same edits run on the list widget's own model
    // and on the string list model.
    QAbstractItemModel& model = *w.list->model();
    const auto search = [&](const QString& text) {
        // Escape drops the previous text and returns to the first entry, so the searches do not
        // depend on each other. It also means that a result of 0 can be either a match or no match
        // at all.
        press(w, kEscape);
        for (const Key& k : typed(text))
            press(w, k);
        return w.currentRow();
    };
    QCOMPARE(search(u"с"_s), 1);

    model.setData(model.index(0, 0), u"Сырники"_s);
    QCOMPARE(search(u"с"_s), 0);

    // The new row is empty until setData() fills it, and "Сырники" moves from row 0 to row 1. This
    // is the case where the event loop runs before the next key; the other edits are searched at
    // once.
    model.insertRows(0, 1);
    model.setData(model.index(0, 0), u"Борщ с капустой"_s);
    QCoreApplication::processEvents();
    QCOMPARE(search(u"кап"_s), 0);
    QCOMPARE(search(u"сыр"_s), 1);

    // Removes "Борщ с капустой" and "Сырники", leaving "Суп" and "Компот", so "ко" is found in row
    // 1.
    model.removeRows(0, 2);
    QCOMPARE(search(u"ко"_s), 1);
    QCOMPARE(search(u"сыр"_s), 0); // no match: the first entry stays current
    // Shows that row 0 is now "Суп", so the 0 above was the fallback to the first entry and not a
    // match with the removed "Сырники".
    QCOMPARE(w.list->model()->data(w.list->model()->index(0, 0)).toString(), u"Суп"_s);
}

QTEST_MAIN(TestCalcFind)
#include "test_calc_find.moc"
