#include "test_calc_fixture.h"

#include "CalcList.h"
#include "Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(BoxAnswer)

namespace {

// Types text key by key, each key carrying its character, Cyrillic included.
void typeText(QWidget* widget, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

const QString kManNorm = QStringLiteral("$Get_Man_Norm");
const QString kGirlNorm = QStringLiteral("$Get_Girl_Norm");
const QString kManLog = QStringLiteral("Отправили запрос на физиологические нормы для мужчин...");
const QString kGirlLog = QStringLiteral("Отправили запрос на физиологические нормы для женщин...");

bool showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

QStringList entries(const CalcList* list)
{
    return list->entries();
}

QStringList entries(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}

QList<QWidget*> controls(CalculationWindow& w)
{
    return {w.cMan,   w.cGirl,   w.lKFA,    w.cKFA,      w.lVozr, w.cVozr,
            w.lBases, w.lDishes, w.lFindBB, w.lFindD,    w.lOut,  w.tOut,
            w.cClear, w.lHS,     w.cAdd,    w.cClearall, w.cPrint};
}

} // namespace

class TestCalcWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void creation();
    void storedWindowState_data();
    void storedWindowState();
    void storedFontSize_data();
    void storedFontSize();
    void genderClicks_data();
    void genderClicks();
    void basesFillAndRequestDishes_data();
    void basesFillAndRequestDishes();
    void dishesAndPlaceholder();
    void dishClick();
    void compositionAndWeight();
    void weightBoxKeys_data();
    void weightBoxKeys();
    void enterKeys();
    void quickSearchInDishes();
    void basketButtons();
    void normsFillChoosers();
    void layoutFollowsWindow();
    void storesWindowState();
    void closeDialogue_data();
    void closeDialogue();
    void printOpensPreviews();
    void emptyCompositionCreatesNoWindow();
    void longDishListInOneInsertion();
};

void TestCalcWindow::creation()
{
    CalcFixture f;
    f.dishes.basket.add(readComposition(shchiComposition()), QStringLiteral("150"));
    CalculationWindow& w = f.window();

    QCOMPARE(w.objectName(), u"fEnergy"_qs);
    QCOMPARE(w.windowTitle(), u"Запрос калорийности с сервера"_qs);
    QVERIFY(!w.windowIcon().isNull());
    QVERIFY(!w.isVisible());
    const QStringList names{
        u"cMan"_qs,   u"cGirl"_qs,   u"lKFA"_qs,    u"cKFA"_qs,      u"lVozr"_qs, u"cVozr"_qs,
        u"lBases"_qs, u"lDishes"_qs, u"lFindBB"_qs, u"lFindD"_qs,    u"lOut"_qs,  u"tOut"_qs,
        u"cClear"_qs, u"lHS"_qs,     u"cAdd"_qs,    u"cClearall"_qs, u"cPrint"_qs};
    const QList<QWidget*> all = controls(w);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(all[i]->objectName(), names[i]);
    QCOMPARE(w.lBases->property("tag").toString(), u"lFindBB"_qs);
    QCOMPARE(w.lDishes->property("tag").toString(), u"lFindD"_qs);
    QCOMPARE(w.lFindBB->text(), QString(26, u' '));
    QCOMPARE(w.cKFA->toolTip(), u"Коэффициент физической активности"_qs);
    QCOMPARE(w.lOut->buddy(), static_cast<QWidget*>(w.tOut));

    // Load: the basket is reset, and cMan's steps ask for the men's norms once.
    QVERIFY(f.dishes.basket.isEmpty());
    QCOMPARE(w.cAdd->text(), u"&Добавить"_qs);
    QVERIFY(w.cMan->isChecked());
    QVERIFY(!w.cGirl->isChecked());
    QCOMPARE(f.link.sent, QStringList{kManNorm});
    QCOMPARE(f.link.logged, QStringList{kManLog});
    QVERIFY(f.prompter.boxes.isEmpty());
}

void TestCalcWindow::storedWindowState_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("maximized");

    QTest::newRow("none") << QString() << false;
    QTest::newRow("normal") << u"0"_qs << false;
    QTest::newRow("minimised is not restored") << u"1"_qs << false;
    QTest::newRow("maximised") << u"2"_qs << true;
    QTest::newRow("not a whole number") << u"2,5"_qs << false;
    QTest::newRow("text") << u"abc"_qs << false;
}

void TestCalcWindow::storedWindowState()
{
    QFETCH(QString, stored);
    QFETCH(bool, maximized);

    CalcFixture f;
    if (!stored.isNull())
        f.storeSetting(u"TavrelResizeStatus"_qs, stored);
    CalculationWindow& w = f.window();
    QCOMPARE(w.isMaximized(), maximized);
    QVERIFY(!w.isMinimized());
    w.show();
    QCOMPARE(w.isMaximized(), maximized);
}

void TestCalcWindow::storedFontSize_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("size");

    QTest::newRow("default") << QString() << 24.0;
    QTest::newRow("whole") << u"12"_qs << 12.0;
    QTest::newRow("fractional with a comma") << u"10,5"_qs << 10.5;
    QTest::newRow("not a number") << u"abc"_qs << 24.0;
    QTest::newRow("decimal point is no number here") << u"10.5"_qs << 24.0;
    QTest::newRow("zero can't be applied") << u"0"_qs << 24.0;
}

void TestCalcWindow::storedFontSize()
{
    QFETCH(QString, stored);
    QFETCH(double, size);

    CalcFixture f;
    if (!stored.isNull())
        f.storeSetting(u"Quosten.FontSize"_qs, stored);
    CalculationWindow& w = f.window();
    for (QWidget* c : controls(w)) {
        QCOMPARE(c->font().pointSizeF(), size);
        QCOMPARE(c->font().family(), u"MS Sans Serif"_qs);
    }
    // Labels size themselves to their captions at that size.
    QCOMPARE(w.lKFA->size(), w.lKFA->sizeHint());
    QCOMPARE(w.lFindBB->size(), w.lFindBB->sizeHint());
}

void TestCalcWindow::genderClicks_data()
{
    QTest::addColumn<QString>("clicks"); // M or G per click
    QTest::addColumn<bool>("man");
    QTest::addColumn<QStringList>("sent");

    QTest::newRow("the unchecked women's box")
        << u"G"_qs << false << QStringList{kGirlNorm, kGirlNorm};
    QTest::newRow("the checked men's box") << u"M"_qs << false << QStringList{kGirlNorm, kGirlNorm};
    QTest::newRow("and back to men")
        << u"GM"_qs << true << QStringList{kGirlNorm, kGirlNorm, kManNorm, kManNorm};
    QTest::newRow("the checked women's box")
        << u"GG"_qs << true << QStringList{kGirlNorm, kGirlNorm, kManNorm, kManNorm};
}

void TestCalcWindow::genderClicks()
{
    QFETCH(QString, clicks);
    QFETCH(bool, man);
    QFETCH(QStringList, sent);

    CalcFixture f;
    CalculationWindow& w = f.window();
    f.link.sent.clear();
    f.link.logged.clear();
    for (QChar c : clicks)
        (c == u'M' ? w.cMan : w.cGirl)->click();

    QCOMPARE(w.cMan->isChecked(), man);
    QCOMPARE(w.cGirl->isChecked(), !man);
    QCOMPARE(f.link.sent, sent);
    QStringList logs;
    for (const QString& command : sent)
        logs.append(command == kManNorm ? kManLog : kGirlLog);
    QCOMPARE(f.link.logged, logs);
}

void TestCalcWindow::basesFillAndRequestDishes_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("bases");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QStringList>("listedAtBox");

    QTest::newRow("two bases, the first selected")
        << u"A<TB>x<EB>B<TB>y"_qs << QStringList{u"A"_qs, u"B"_qs}
        << QStringList{u"$GetDishes=A"_qs} << 0 << QStringList{};
    QTest::newRow("no bases") << QString() << QStringList{} << QStringList{} << 0 << QStringList{};
    QTest::newRow("trailing separator: one box, all names")
        << u"Супы<EB>Салаты<EB>"_qs << QStringList{u"Супы"_qs, u"Салаты"_qs}
        << QStringList{u"$GetDishes=Супы"_qs} << 1 << QStringList{u"Супы"_qs, u"Салаты"_qs};
    QTest::newRow("empty record in the middle: the box at its turn")
        << u"Супы<EB><EB>Салаты"_qs << QStringList{u"Супы"_qs, u"Салаты"_qs}
        << QStringList{u"$GetDishes=Супы"_qs} << 1 << QStringList{u"Супы"_qs};
}

void TestCalcWindow::basesFillAndRequestDishes()
{
    QFETCH(QString, payload);
    QFETCH(QStringList, bases);
    QFETCH(QStringList, sent);
    QFETCH(int, boxes);
    QFETCH(QStringList, listedAtBox);

    CalcFixture f;
    CalculationWindow& w = f.window();
    w.lBases->addItem(u"старая"_qs);
    f.link.sent.clear();
    QStringList listed;
    f.prompter.whileOpen = [&](const ScriptedPrompter::Box&) { listed = entries(w.lBases); };

    f.host.basesReceived(payload);
    QCOMPARE(entries(w.lBases), bases);
    QCOMPARE(w.lBases->currentRow(), bases.isEmpty() ? -1 : 0);
    QCOMPARE(f.link.sent, sent);
    QCOMPARE(f.prompter.boxes.size(), boxes);
    if (boxes) {
        QCOMPARE(
            f.prompter.boxes[0].text,
            u"Ошибка выполнения функции.\rИндекс вне диапазона\rDish_Cli\rform_Bases_Bl\rКод: 9"_qs);
        QCOMPARE(listed, listedAtBox);
    }
    QVERIFY(w.isVisible());
}

void TestCalcWindow::dishesAndPlaceholder()
{
    CalcFixture f;
    CalculationWindow& w = f.window();

    f.host.dishesReceived(u"$no_dishes"_qs);
    QCOMPARE(entries(w.lDishes), QStringList{u"База не содержит рецептур"_qs});
    QVERIFY(!w.lDishes->isEnabled());
    QVERIFY(!w.isVisible());

    f.host.dishesReceived(u"x<BL><BL><b>y</b>"_qs);
    QCOMPARE(entries(w.lDishes), (QStringList{u"x"_qs, QString(), u"<b>y</b>"_qs}));
    QVERIFY(w.lDishes->isEnabled());
    QVERIFY(w.isVisible());
    QCOMPARE(w.lDishes->currentRow(), -1);
}

void TestCalcWindow::dishClick()
{
    CalcFixture f;
    CalculationWindow& w = f.window();
    f.host.basesReceived(u"Первые блюда<EB>Вторые"_qs);
    f.host.dishesReceived(u"Борщ<BL>Щи на квасе"_qs);
    f.link.sent.clear();

    w.lDishes->setCurrentRow(1);
    QCOMPARE(f.link.sent, QStringList{u"$GetHSDishes=Первые блюда<Str>Щи на квасе"_qs});

    // No base chosen: the box, and nothing goes out.
    w.lBases->clearSelection();
    f.link.sent.clear();
    w.lDishes->setCurrentRow(0);
    QVERIFY(f.link.sent.isEmpty());
    QCOMPARE(f.prompter.texts(), QStringList{u"Необходимо выбрать группу!\r\r\rКод: 0"_qs});
    QCOMPARE(f.prompter.boxes[0].title, u"Кводима"_qs);
}

void TestCalcWindow::compositionAndWeight()
{
    CalcFixture f;
    CalculationWindow& w = f.window();
    QVERIFY(showActive(w));

    w.tOut->setText(u"300"_qs); // before any dish: each change says so
    QCOMPARE(f.prompter.texts(), QStringList{u"Рецептура не загружена\r\r\rКод: 0"_qs});
    f.prompter.clear();

    f.host.compositionReceived(shchiComposition());
    QCOMPARE(w.tOut->text(), u"150"_qs);
    QCOMPARE(w.lHS->text(), u"Белки-10,0г, Жиры-5,0г, Углеводы-30,5г, Калорийность-204ккал"_qs);

    w.tOut->setText(u"300"_qs);
    QCOMPARE(w.lHS->text(), u"Белки-20,0г, Жиры-10,0г, Углеводы-61,0г, Калорийность-408ккал"_qs);

    // "Х" empties the box: the yield comes back, selected.
    w.cPrint->setFocus();
    QTest::mouseClick(w.cClear, Qt::LeftButton);
    QCOMPARE(w.tOut->text(), u"150"_qs);
    QVERIFY(w.tOut->hasFocus());
    QTRY_COMPARE(w.tOut->selectedText(), u"150"_qs);
    QCOMPARE(w.lHS->text(), u"Белки-10,0г, Жиры-5,0г, Углеводы-30,5г, Калорийность-204ккал"_qs);

    // A click into the box selects its text too: typing then replaces the weight.
    w.cPrint->setFocus();
    QTest::mouseClick(w.tOut, Qt::LeftButton);
    QVERIFY(w.tOut->hasFocus());
    QTRY_COMPARE(w.tOut->selectedText(), u"150"_qs);

    // Server text in the composition line stays text.
    QCOMPARE(w.lHS->textFormat(), Qt::PlainText);
    QVERIFY(f.prompter.boxes.isEmpty());
}

void TestCalcWindow::weightBoxKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");

    QTest::newRow("letters are dropped") << u"abcю"_qs << QString();
    QTest::newRow("main and side part") << u"150/50"_qs << u"150/50"_qs;
    QTest::newRow("backslash") << u"150\\50"_qs << u"150\\50"_qs;
    QTest::newRow("decimal comma") << u"12,5"_qs << u"12,5"_qs;
    QTest::newRow("point and minus are dropped") << u"-12.5"_qs << u"125"_qs;
}

void TestCalcWindow::weightBoxKeys()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);

    CalcFixture f;
    CalculationWindow& w = f.window();
    QVERIFY(showActive(w));
    w.tOut->setFocus();
    typeText(w.tOut, typed);
    QCOMPARE(w.tOut->text(), text);

    // A digit typed with Alt held is an access key, not a weight.
    QTest::sendKeyEvent(QTest::Click, w.tOut, Qt::Key_5, u"5"_qs, Qt::AltModifier);
    QCOMPARE(w.tOut->text(), text);

    // Backspace is a control character: it passes.
    QTest::keyClick(w.tOut, Qt::Key_Backspace);
    QCOMPARE(w.tOut->text(), text.left(text.size() - 1));
}

void TestCalcWindow::enterKeys()
{
    CalcFixture f;
    CalculationWindow& w = f.window();
    f.host.basesReceived(u"Супы"_qs);
    f.host.dishesReceived(u"Щи"_qs);
    QVERIFY(showActive(w));
    w.lDishes->setCurrentRow(0);
    f.host.compositionReceived(shchiComposition());
    f.link.sent.clear();

    // Enter in the bases only moves on to the dishes.
    w.lBases->setFocus();
    QTest::keyClick(w.lBases, Qt::Key_Return);
    QVERIFY(w.lDishes->hasFocus());
    QVERIFY(f.link.sent.isEmpty());
    QCOMPARE(w.cAdd->text(), u"&Добавить"_qs);

    // Enter in the dishes adds and goes back to the bases.
    QTest::keyClick(w.lDishes, Qt::Key_Enter);
    QCOMPARE(w.cAdd->text(), u"Добавить (1)"_qs);
    QVERIFY(w.lBases->hasFocus());

    // Enter in the weight box adds at the typed weight.
    w.tOut->setFocus();
    w.tOut->selectAll();
    typeText(w.tOut, u"300"_qs);
    QTest::keyClick(w.tOut, Qt::Key_Return);
    QCOMPARE(w.cAdd->text(), u"Добавить (2)"_qs);
    QCOMPARE(f.dishes.basket.entry(2).yield, u"300"_qs);
    QCOMPARE(f.dishes.basket.entry(2).kcal, 408.0);
    QVERIFY(w.lBases->hasFocus());
    QVERIFY(f.link.sent.isEmpty());
}

void TestCalcWindow::quickSearchInDishes()
{
    CalcFixture f;
    CalculationWindow& w = f.window();
    f.host.basesReceived(u"Супы"_qs);
    f.host.dishesReceived(u"Каша<BL>Гороховый суп<BL>Борщ<BL>Суп-лапша"_qs);
    QVERIFY(showActive(w));
    f.link.sent.clear();
    // The focus alone chooses no dish.
    w.lDishes->setFocus();
    QVERIFY(f.link.sent.isEmpty());

    typeText(w.lDishes, u"суп"_qs);
    QCOMPARE(w.lFindD->text(), u"Суп"_qs);
    QCOMPARE(w.lDishes->currentRow(), 1);
    QCOMPARE(f.link.sent, QStringList{u"$GetHSDishes=Супы<Str>Гороховый суп"_qs});

    // Down: the list moves one on, the search on to the next soup.
    QTest::keyClick(w.lDishes, Qt::Key_Down);
    QCOMPARE(w.lDishes->currentRow(), 3);
    QCOMPARE(f.link.sent.last(), u"$GetHSDishes=Супы<Str>Суп-лапша"_qs);

    QTest::keyClick(w.lDishes, Qt::Key_Escape);
    QCOMPARE(w.lFindD->text(), QString());
    QCOMPARE(w.lDishes->currentRow(), 0);

    typeText(w.lDishes, u"б"_qs);
    QCOMPARE(w.lFindD->text(), u"Б"_qs);
    // A letter typed with Alt held is no part of the search.
    QTest::sendKeyEvent(QTest::Click, w.lDishes, Qt::Key(u'З'), u"з"_qs, Qt::AltModifier);
    QCOMPARE(w.lFindD->text(), u"Б"_qs);
    // Leaving and coming back starts the search afresh.
    w.lBases->setFocus();
    w.lDishes->setFocus();
    QCOMPARE(w.lFindD->text(), QString());
    QVERIFY(w.lFindD->property("tag").toString().isEmpty());
}

void TestCalcWindow::basketButtons()
{
    CalcFixture f;
    CalculationWindow& w = f.window();

    w.cAdd->click();
    QCOMPARE(f.prompter.texts(), QStringList{u"Не загружена рецептура!"_qs});
    QCOMPARE(f.prompter.boxes[0].title, u"Tavrel"_qs);
    QCOMPARE(f.prompter.boxes[0].icon, BoxIcon::None);
    QCOMPARE(w.cAdd->text(), u"&Добавить"_qs);

    f.host.compositionReceived(shchiComposition());
    w.cAdd->click();
    w.cAdd->click();
    QCOMPARE(w.cAdd->text(), u"Добавить (2)"_qs);
    w.cClearall->click();
    QCOMPARE(w.cAdd->text(), u"Добавить"_qs);
    QVERIFY(f.dishes.basket.isEmpty());
}

void TestCalcWindow::normsFillChoosers()
{
    CalcFixture f;
    const QString table = u"0<Sc>Группа I<Sc>1,4<Sc>18-29<Sc>2450<Str>"
                          "0<Sc>Группа I<Sc>1,4<Sc>30-39<Sc>2350<Str>"
                          "0<Sc>Группа II<Sc>1,6<Sc>18-29<Sc>2800"_qs;
    // The norms may be the first thing to arrive: the window is made for them.
    f.host.normTableReceived(table);
    QVERIFY(f.host.existingWindow());
    CalculationWindow& w = f.window();
    QCOMPARE(entries(w.cKFA), (QStringList{u"1,4"_qs, u"1,6"_qs}));
    QCOMPARE(w.cKFA->currentIndex(), 0);
    QCOMPARE(entries(w.cVozr), (QStringList{u"18-29"_qs, u"30-39"_qs}));
    QCOMPARE(w.cVozr->currentIndex(), 0);

    w.cKFA->setCurrentIndex(1);
    QCOMPARE(entries(w.cVozr), QStringList{u"18-29"_qs});
    QCOMPARE(w.groupText(), u"Мужчины Группа II (1,6), 18-29 лет (2800 ккал)"_qs);
    QCOMPARE(w.dailyEnergyNeed(), 2800.0);

    // A cut record: a box, the KFA values before it, nothing selected.
    f.host.normTableReceived(u"0<Sc>Г<Sc>1,9<Sc>18-29<Sc>2000<Str>"_qs);
    QCOMPARE(f.prompter.texts(),
             QStringList{u"Ошибка загрузки дополнительного массива физиологических норм!"_qs});
    QCOMPARE(entries(w.cKFA), QStringList{u"1,9"_qs});
    QCOMPARE(w.cKFA->currentIndex(), -1);
    QCOMPARE(entries(w.cVozr), QStringList{u"18-29"_qs}); // not rebuilt

    // An empty table leaves both choosers alone.
    f.host.normTableReceived(QString());
    QCOMPARE(entries(w.cKFA), QStringList{u"1,9"_qs});
    QCOMPARE(w.groupText(), u"Мужчины "_qs);
}

void TestCalcWindow::layoutFollowsWindow()
{
    CalcFixture f;
    CalculationWindow& w = f.window();
    const int designedDishesWidth = w.lDishes->width();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Laid out at the first show, from the window's outer size.
    const QRect outer = w.frameGeometry();
    QVERIFY(w.lDishes->width() != designedDishesWidth);
    QCOMPARE(w.lBases->width(), twips::toPixelsX(twips::fromPixelsX(outer.width(), &w) / 3, &w));
    const int right = w.lDishes->geometry().right() + 1;
    QVERIFY(qAbs(right - (outer.width() - twips::toPixelsX(200, &w))) <= 1);
    QCOMPARE(w.cPrint->geometry().bottom() + 1, outer.height() - twips::toPixelsY(700, &w));
    QCOMPARE(w.cClearall->geometry().bottom() + 1, w.cPrint->y());
    QCOMPARE(w.lFindBB->y(), w.lBases->geometry().bottom() + 1 + twips::toPixelsY(50, &w));

    // Too low for the lists: they keep their height, and what is under them stays under them.
    const int listHeight = w.lBases->height();
    w.resize(w.width(), twips::toPixelsY(4000, &w));
    QTRY_COMPARE(w.cPrint->geometry().bottom() + 1,
                 w.frameGeometry().height() - twips::toPixelsY(700, &w));
    QCOMPARE(w.lBases->height(), listHeight);
    QCOMPARE(w.lFindBB->y(), w.lBases->geometry().bottom() + 1 + twips::toPixelsY(50, &w));
    QVERIFY(w.tOut->y() > w.lFindBB->y());
}

void TestCalcWindow::storesWindowState()
{
    CalcFixture f;
    CalculationWindow& w = f.window();
    w.show();
    QCOMPARE(f.storedSetting(u"TavrelResizeStatus"_qs), u"0"_qs);
    w.showMaximized();
    QCOMPARE(f.storedSetting(u"TavrelResizeStatus"_qs), u"2"_qs);
    w.showMinimized();
    QCOMPARE(f.storedSetting(u"TavrelResizeStatus"_qs), u"1"_qs);
    w.showNormal();
    QCOMPARE(f.storedSetting(u"TavrelResizeStatus"_qs), u"0"_qs);
}

void TestCalcWindow::closeDialogue_data()
{
    QTest::addColumn<BoxAnswer>("answer");
    QTest::newRow("yes ends the program") << BoxAnswer::Yes;
    QTest::newRow("no closes only this window") << BoxAnswer::No;
}

void TestCalcWindow::closeDialogue()
{
    QFETCH(BoxAnswer, answer);

    CalcFixture f;
    f.host.basesReceived(u"Супы"_qs);
    f.host.compositionReceived(shchiComposition());
    QPointer<CalculationWindow> w = f.host.calculationWindow();
    w->cAdd->click();
    QVERIFY(w->isVisible());

    f.prompter.queueAnswer(answer);
    QVERIFY(w->close()); // never refused
    QCOMPARE(f.prompter.boxes.size(), 1);
    QCOMPARE(f.prompter.boxes[0].text, u"Закрыть всю программу?"_qs);
    QCOMPARE(f.prompter.boxes[0].title, u"Tavrel"_qs);
    QCOMPARE(f.prompter.boxes[0].icon, BoxIcon::Question);
    QCOMPARE(f.prompter.boxes[0].buttons, BoxButtons::YesNo);
    QCOMPARE(f.link.ended, answer == BoxAnswer::Yes ? 1 : 0);
    QCOMPARE(f.link.restored, answer == BoxAnswer::No ? 1 : 0);
    QVERIFY(!f.host.existingWindow());
    QTRY_VERIFY(w.isNull());

    // Made afresh when next needed: empty basket, the font stored meanwhile, men's norms.
    f.storeSetting(u"Quosten.FontSize"_qs, u"14"_qs);
    f.link.sent.clear();
    CalculationWindow& again = f.window();
    QVERIFY(f.dishes.basket.isEmpty());
    QCOMPARE(again.cAdd->text(), u"&Добавить"_qs);
    QCOMPARE(again.lBases->font().pointSizeF(), 14.0);
    QCOMPARE(f.link.sent, QStringList{kManNorm});
}

void TestCalcWindow::printOpensPreviews()
{
    CalcFixture f;
    CalculationWindow& w = f.window();
    w.show();
    w.cPrint->click();
    w.cPrint->click();

    QList<QWidget*> previews;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == u"fPreView"_qs && top->isVisible())
            previews.append(top);
    QCOMPARE(previews.size(), 2);
    QVERIFY(previews[0]->isMaximized());
    QVERIFY(!previews[0]->isModal());
    QVERIFY(w.isVisible());
    // Each one warned about the empty basket.
    QCOMPARE(f.prompter.texts(),
             (QStringList{u"Не выбраны рецептуры!"_qs, u"Не выбраны рецептуры!"_qs}));
    qDeleteAll(previews);
}

void TestCalcWindow::emptyCompositionCreatesNoWindow()
{
    CalcFixture f;
    f.host.compositionReceived(QString());
    QCOMPARE(f.prompter.texts(), QStringList{u"Рецептура не загружена\r\r\rКод: 0"_qs});
    QVERIFY(!f.host.existingWindow());
    QVERIFY(f.link.sent.isEmpty());
}

void TestCalcWindow::longDishListInOneInsertion()
{
    CalcFixture f;
    CalculationWindow& w = f.window();
    QStringList names;
    for (int i = 0; i < 20000; ++i)
        names.append(u"Блюдо № "_qs + QString::number(i));
    const QAbstractItemModel* model = w.lDishes->model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    // The view hears of the emptying and of the whole new list, not of every entry.
    f.host.dishesReceived(names.join(u"<BL>"_qs));
    QVERIFY(inserted.size() + reset.size() + changed.size() <= 2);
    QCOMPARE(w.lDishes->count(), 20000);
    QCOMPARE(w.lDishes->text(19999), names.last());
    QVERIFY(w.lDishes->updatesEnabled());
}

QTEST_MAIN(TestCalcWindow)
#include "test_calc_window.moc"
