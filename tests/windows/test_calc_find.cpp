#include "QuickFind.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QtTest>

namespace {

int code(QChar c)
{
    return c.unicode();
}

// A window with one searchable list and its label, the list focused. The list is a list
// widget or a view over a string list model, as the run's global data says: the search reads
// the two differently.
struct SearchWindow {
    QWidget window;
    QListView* list = nullptr;
    QLabel* label = new QLabel(&window);
    QLineEdit* other = new QLineEdit(&window);
    int selections = 0;

    explicit SearchWindow(const QStringList& entries)
    {
        QFETCH_GLOBAL(bool, stringModel);
        if (stringModel) {
            list = new QListView(&window);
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
        list->setObjectName(QStringLiteral("lDishes"));
        list->setProperty("tag", QStringLiteral("lFindD"));
        label->setObjectName(QStringLiteral("lFindD"));
        label->setProperty("autoSize", true);
        QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, list,
                         [this] { ++selections; });
        window.show();
        window.activateWindow();
        list->setFocus();
    }
    bool ready() { return QTest::qWaitForWindowActive(&window) && list->hasFocus(); }
    int currentRow() const { return list->currentIndex().row(); }
    void setCurrentRow(int row) { list->setCurrentIndex(list->model()->index(row, 0)); }
    QString searchText() const { return label->property("tag").toString(); }
    void setSearchText(const QString& text)
    {
        label->setProperty("tag", text);
        label->setText(text);
    }
};

} // namespace

class TestCalcFind : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void typing_data();
    void typing();
    void keysLeftToTheList_data();
    void keysLeftToTheList();
    void arrows_data();
    void arrows();
    void arrowsWithoutSearchText();
    void focusEmptiesLabel();
    void labelSizesItselfToCaption();
};

void TestCalcFind::initTestCase_data()
{
    QTest::addColumn<bool>("stringModel");
    QTest::newRow("list widget") << false;
    QTest::newRow("string list model") << true;
}

void TestCalcFind::typing_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");

    const QStringList kasha{u"Каша"_qs, u"Окрошка"_qs};
    const QStringList soups{u"Борщ"_qs, u"Гороховый суп"_qs, u"Суп-лапша"_qs};
    QTest::newRow("first letter upper-cased, first match wins")
        << kasha << -1 << QList<int>{code(u'к')} << u"К"_qs << 0;
    QTest::newRow("next letter appended as typed")
        << kasha << -1 << QList<int>{code(u'к'), code(u'а')} << u"Ка"_qs << 0;
    QTest::newRow("match anywhere in the entry")
        << soups << -1 << QList<int>{code(u'с'), code(u'у'), code(u'п')} << u"Суп"_qs << 1;
    QTest::newRow("the last entry is searched too")
        << soups << -1 << QList<int>{code(u'л')} << u"Л"_qs << 2;
    QTest::newRow("upper-case typing finds lower-case text")
        << soups << -1 << QList<int>{code(u'Г'), code(u'О')} << u"ГО"_qs << 1;
    QTest::newRow("no match keeps the current entry")
        << kasha << 1 << QList<int>{code(u'ж')} << u"Ж"_qs << 1;
    QTest::newRow("empty list") << QStringList{} << -1 << QList<int>{code(u'к')} << u"К"_qs << -1;
    QTest::newRow("backspace shortens")
        << soups << -1 << QList<int>{code(u'п'), code(u'-'), findkey::Backspace} << u"П"_qs << 1;
    QTest::newRow("backspace to empty selects the first")
        << soups << 2 << QList<int>{code(u'ш'), findkey::Backspace} << QString() << 0;
    QTest::newRow("escape empties and selects the first")
        << soups << 2 << QList<int>{code(u'ш'), findkey::Escape} << QString() << 0;
    QTest::newRow("escape with nothing typed selects the first")
        << soups << 2 << QList<int>{findkey::Escape} << QString() << 0;
    QTest::newRow("ctrl+backspace empties")
        << soups << 1 << QList<int>{code(u'л'), code(u'а'), findkey::CtrlBackspace} << QString()
        << 0;
}

// Every key here is consumed, the label shows the search text and the list's selection
// handling runs for each new current entry.
void TestCalcFind::typing()
{
    QFETCH(QStringList, entries);
    QFETCH(int, startRow);
    QFETCH(QList<int>, keys);
    QFETCH(QString, text);
    QFETCH(int, row);

    SearchWindow w(entries);
    QVERIFY(w.ready());
    w.setCurrentRow(startRow);
    const int before = w.selections;

    for (int key : keys) {
        QString labelName;
        FindKeyPress(key, labelName);
        QCOMPARE(key, 0);
        QCOMPARE(labelName, u"lFindD"_qs);
    }
    QCOMPARE(w.searchText(), text);
    QCOMPARE(w.label->text(), text);
    QCOMPARE(w.currentRow(), row);
    QCOMPARE(w.selections > before, row != startRow);
}

void TestCalcFind::keysLeftToTheList_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("focusOnList");
    QTest::addColumn<int>("key");

    QTest::newRow("backspace with nothing typed") << u"lFindD"_qs << true << findkey::Backspace;
    QTest::newRow("ctrl+backspace with nothing typed")
        << u"lFindD"_qs << true << findkey::CtrlBackspace;
    QTest::newRow("list without a tag") << QString() << true << code(u'к');
    QTest::newRow("tag naming no label") << u"lMissing"_qs << true << code(u'к');
    QTest::newRow("focus not on a list") << u"lFindD"_qs << false << code(u'к');
}

void TestCalcFind::keysLeftToTheList()
{
    QFETCH(QString, tag);
    QFETCH(bool, focusOnList);
    QFETCH(int, key);

    SearchWindow w({u"Каша"_qs, u"Окрошка"_qs});
    w.list->setProperty("tag", tag);
    w.other->setProperty("tag", tag);
    w.label->setText(u"прежний"_qs);
    if (!focusOnList)
        w.other->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.setCurrentRow(1);

    const int typed = key;
    QString labelName;
    FindKeyPress(key, labelName);
    QCOMPARE(key, typed);
    QCOMPARE(w.label->text(), u"прежний"_qs);
    QVERIFY(w.searchText().isEmpty());
    QCOMPARE(w.currentRow(), 1);
}

void TestCalcFind::arrows_data()
{
    QTest::addColumn<int>("movedTo");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("consumed");

    QTest::newRow("down moves on to the next match") << 1 << findkey::Down << 2 << true;
    QTest::newRow("down stays on a match") << 2 << findkey::Down << 2 << true;
    QTest::newRow("down below the last match stays") << 5 << findkey::Down << 5 << false;
    QTest::newRow("up moves back to a match") << 3 << findkey::Up << 2 << true;
    QTest::newRow("up reaches the first entry") << 1 << findkey::Up << 0 << true;
    QTest::newRow("up from the top match stays") << 0 << findkey::Up << 0 << true;
    QTest::newRow("other keys do nothing") << 1 << int(37) << 1 << false;
}

void TestCalcFind::arrows()
{
    QFETCH(int, movedTo);
    QFETCH(int, key);
    QFETCH(int, row);
    QFETCH(bool, consumed);

    SearchWindow w({u"Гороховый суп"_qs, u"Каша"_qs, u"СУП с клёцками"_qs, u"Борщ"_qs,
                    u"Суп-лапша"_qs, u"Чай"_qs});
    QVERIFY(w.ready());
    w.setSearchText(u"Суп"_qs);
    // Where the list's own handling of the arrow put the current entry.
    w.setCurrentRow(movedTo);

    const int pressed = key;
    QString labelName;
    FindKeyUp(key, labelName);
    QCOMPARE(w.currentRow(), row);
    QCOMPARE(key, consumed ? 0 : pressed);
}

void TestCalcFind::arrowsWithoutSearchText()
{
    for (const QStringList& entries : {QStringList{}, QStringList{u"Каша"_qs, u"Суп"_qs}}) {
        SearchWindow w(entries);
        QVERIFY(w.ready());
        if (!entries.isEmpty()) {
            w.setSearchText(QString());
            w.setCurrentRow(0);
        } else {
            w.setSearchText(u"Суп"_qs);
        }
        int key = findkey::Down;
        QString labelName;
        FindKeyUp(key, labelName);
        QCOMPARE(key, int(findkey::Down));
        QCOMPARE(w.currentRow(), entries.isEmpty() ? -1 : 0);
    }
}

void TestCalcFind::focusEmptiesLabel()
{
    SearchWindow w({u"Каша"_qs});
    QVERIFY(w.ready());
    w.setSearchText(u"Ка"_qs);

    w.other->setFocus();
    QString labelName;
    FindInit(labelName);
    QCOMPARE(w.label->text(), u"Ка"_qs); // not a list: nothing to start afresh

    w.list->setFocus();
    labelName.clear();
    FindInit(labelName);
    QCOMPARE(labelName, u"lFindD"_qs);
    QVERIFY(w.label->text().isEmpty());
    QVERIFY(w.searchText().isEmpty());
}

void TestCalcFind::labelSizesItselfToCaption()
{
    SearchWindow w({u"Гороховый суп"_qs});
    QVERIFY(w.ready());
    QString labelName;
    FindInit(labelName);
    const QSize empty = w.label->size();

    for (QChar c : u"гороховый"_qs) {
        int key = c.unicode();
        labelName.clear();
        FindKeyPress(key, labelName);
    }
    QCOMPARE(w.label->text(), u"Гороховый"_qs);
    QVERIFY(w.label->width() > empty.width());
    QCOMPARE(w.label->size(), w.label->sizeHint());
}

QTEST_MAIN(TestCalcFind)
#include "test_calc_find.moc"
