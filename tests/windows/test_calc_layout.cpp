/*
 * Checks the arithmetic of layOutCalculationWindow() in twips, without making a window. Each case
 * starts from the designed geometry, may change some sizes in it, lays it out for a given width
 * and height and compares the resulting rectangles. The geometry is both input and output, so a
 * second call on the same one starts from the first call's result. An optional callback stands
 * between the layout and the controls and can return a rectangle other than the one asked for.
 */
#include "CalculationLayout.h"

#include <QtTest>

#include <cmath>

// Lets QVariant carry these types, which is how addColumn() and QFETCH pass them from the data
// tables to the tests.
Q_DECLARE_METATYPE(CalculationPart)
Q_DECLARE_METATYPE(TwipRect)

namespace QTest {
// Gives failed comparisons readable values, such as "(0, 840, 3800 x 2855)". The text is copied
// because the byte array dies with the statement; the caller owns the copy and frees it with
// delete[].
template <> char* toString(const TwipRect& r)
{
    return qstrdup(QByteArray("(" + QByteArray::number(r.left) + ", " + QByteArray::number(r.top) +
                              ", " + QByteArray::number(r.width) + " x " +
                              QByteArray::number(r.height) + ")")
                       .constData());
}
} // namespace QTest

using P = CalculationPart;

class TestCalcLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void designedSize_data();
    void designedSize();
    void compositionWidensAfterFirstLayout();
    void tooLowForLists_data();
    void tooLowForLists();
    void readsBackAppliedGeometry();
    void biggerFontMovesChains();
    void tinyWindowNeverGetsNegativeSizes();
};

// Expected values for 11400 x 7695. The KFA box starts at 2040 + 1005 + 30 = 3075. The bases are
// 11400 / 3 = 3800 wide and 7695 - 840 - 4000 = 2855 high, and the dishes start 100 further right,
// at 3900. The print button ends at 11200, so its left is 11200 - 3495 = 7705.
void TestCalcLayout::designedSize_data()
{
    QTest::addColumn<CalculationPart>("part");
    QTest::addColumn<TwipRect>("expected");

    QTest::newRow("KFA label stays") << P::ActivityLabel << TwipRect{2040, 240, 1005, 555};
    QTest::newRow("KFA box after its label and a gap")
        << P::ActivityBox << TwipRect{3075, 120, 2895, 675};
    QTest::newRow("age label right after the KFA box")
        << P::AgeLabel << TwipRect{5970, 240, 1800, 555};
    QTest::newRow("age box right after its label") << P::AgeBox << TwipRect{7770, 120, 2895, 675};
    QTest::newRow("bases a third wide") << P::BasesList << TwipRect{0, 840, 3800, 2855};
    QTest::newRow("bases search label under the bases")
        << P::BasesSearchLabel << TwipRect{0, 3745, 2340, 435};
    QTest::newRow("dishes end at W - 200") << P::DishesList << TwipRect{3900, 840, 7300, 2855};
    QTest::newRow("dishes search label under the dishes")
        << P::DishesSearchLabel << TwipRect{3900, 3745, 2340, 435};
    QTest::newRow("print button bottom right") << P::PrintButton << TwipRect{7705, 6260, 3495, 735};
    QTest::newRow("clear basket on print")
        << P::ClearBasketButton << TwipRect{7705, 5525, 3495, 735};
    QTest::newRow("add on clear basket") << P::AddButton << TwipRect{7705, 4790, 3495, 735};
    QTest::newRow("weight label under the bases search label")
        << P::WeightLabel << TwipRect{0, 4280, 1365, 555};
    QTest::newRow("weight box after its label") << P::WeightBox << TwipRect{1365, 4280, 1815, 615};
    QTest::newRow("clear weight after the weight box")
        << P::ClearWeightButton << TwipRect{3180, 4290, 495, 615};
    // The top is 4280 + 615 + 20 = 4915 and the height 7695 - 4280 - 615 - 800 = 2000. The width
    // stops 100 short of the buttons and is reckoned from the designed left of 120, before the
    // label moves to 0: 7705 - 100 - 120 = 7485.
    QTest::newRow("composition from its old left")
        << P::CompositionLabel << TwipRect{0, 4915, 7485, 2000};
}

void TestCalcLayout::designedSize()
{
    QFETCH(CalculationPart, part);
    QFETCH(TwipRect, expected);

    CalculationGeometry g = designedCalculationGeometry();
    layOutCalculationWindow(11400, 7695, g);
    QCOMPARE(g[part], expected);
}

// On the second pass the label already starts at 0, so its width comes out 120 larger: 7705 - 100
// - 0 = 7605.
void TestCalcLayout::compositionWidensAfterFirstLayout()
{
    CalculationGeometry g = designedCalculationGeometry();
    layOutCalculationWindow(11400, 7695, g);
    QCOMPARE(g[P::CompositionLabel].width, 7485.0);
    const CalculationGeometry first = g;

    layOutCalculationWindow(11400, 7695, g);
    QCOMPARE(g[P::CompositionLabel].width, 7605.0);
    // Puts back the one expected difference, so that comparing all the rectangles proves that
    // nothing else moved.
    g[P::CompositionLabel].width = first[P::CompositionLabel].width;
    QVERIFY(g.rects == first.rects);
}

// 4500 is less than 840 + 4000: the lists can't shrink enough, so they keep their size and the
// controls under them are placed from it.
void TestCalcLayout::tooLowForLists_data()
{
    QTest::addColumn<CalculationPart>("part");
    QTest::addColumn<TwipRect>("expected");

    QTest::newRow("bases keep their size") << P::BasesList << TwipRect{0, 840, 4095, 3390};
    QTest::newRow("bases search label from the old height")
        << P::BasesSearchLabel << TwipRect{0, 4280, 2340, 435};
    // Placed from the kept width of the bases: 4095 + 100 = 4195.
    QTest::newRow("dishes from the old size") << P::DishesList << TwipRect{4195, 840, 7890, 3390};
    QTest::newRow("dishes search label under them")
        << P::DishesSearchLabel << TwipRect{4195, 4280, 2340, 435};
    // Still measured from the bottom edge, 4500 - 700 - 735 = 3065, although that puts it beside
    // the lists.
    QTest::newRow("print button still placed") << P::PrintButton << TwipRect{7705, 3065, 3495, 735};
    QTest::newRow("weight box below the bases search label")
        << P::WeightBox << TwipRect{1365, 4815, 1815, 615};
    // The height would be 4500 - 4815 - 615 - 800 = -1730, so the whole designed rectangle stays,
    // left and top included.
    QTest::newRow("composition would be negative: kept")
        << P::CompositionLabel << TwipRect{120, 5520, 6135, 1815};
}

void TestCalcLayout::tooLowForLists()
{
    QFETCH(CalculationPart, part);
    QFETCH(TwipRect, expected);

    CalculationGeometry g = designedCalculationGeometry();
    layOutCalculationWindow(11400, 4500, g);
    QCOMPARE(g[part], expected);
}

// A list that rounds its height to whole rows: the controls below follow the height it took.
void TestCalcLayout::readsBackAppliedGeometry()
{
    const double row = 300;
    QList<P> applied;
    // Stands in for the real controls: notes the order of the calls and returns the size taken.
    // Both lists are asked for 2855, which holds 9 whole rows of 300, so they take 2700.
    const auto apply = [&](P part, const TwipRect& asked) {
        applied.append(part);
        TwipRect took = asked;
        if (part == P::BasesList || part == P::DishesList)
            took.height = std::floor(asked.height / row) * row;
        return took;
    };

    CalculationGeometry g = designedCalculationGeometry();
    layOutCalculationWindow(11400, 7695, g, apply);
    QCOMPARE(g[P::BasesList].height, 2700.0);
    QCOMPARE(g[P::DishesList].height, 2700.0);
    QCOMPARE(g[P::BasesSearchLabel].top, 840.0 + 2700 + 50);
    QCOMPARE(g[P::DishesSearchLabel].top, 840.0 + 2700 + 50);
    QCOMPARE(g[P::WeightLabel].top, 840.0 + 2700 + 50 + 435 + 100);
    // The order matters because later places are worked out from rectangles returned earlier. The
    // activity label is absent: it is only read, never placed.
    QCOMPARE(applied, (QList<P>{P::ActivityBox, P::AgeLabel, P::AgeBox, P::BasesList,
                                P::BasesSearchLabel, P::DishesList, P::DishesSearchLabel,
                                P::PrintButton, P::ClearBasketButton, P::AddButton, P::WeightLabel,
                                P::WeightBox, P::ClearWeightButton, P::CompositionLabel}));
}

// Label sizes that depend on the font are inputs, set before the layout. Whatever follows a label
// in its row or column must shift with it, while the lists still depend on the window alone.
void TestCalcLayout::biggerFontMovesChains()
{
    CalculationGeometry g = designedCalculationGeometry();
    g[P::ActivityLabel].width = 1500;
    g[P::AgeLabel].width = 2400;
    g[P::BasesSearchLabel].height = 600;
    g[P::WeightLabel].width = 1800;
    layOutCalculationWindow(11400, 7695, g);

    QCOMPARE(g[P::ActivityBox].left, 2040.0 + 1500 + 30);
    QCOMPARE(g[P::AgeLabel].left, 3570.0 + 2895);
    QCOMPARE(g[P::AgeBox].left, 6465.0 + 2400);
    QCOMPARE(g[P::WeightLabel].top, 3745.0 + 600 + 100);
    QCOMPARE(g[P::WeightBox], (TwipRect{1800, 4445, 1815, 615}));
    // The button sits 10 below the top of the weight box: 4445 + 10.
    QCOMPARE(g[P::ClearWeightButton].top, 4455.0);
    QCOMPARE(g[P::CompositionLabel].top, 4445.0 + 615 + 20);
    QCOMPARE(g[P::CompositionLabel].height, 7695.0 - 4445 - 615 - 800);
}

void TestCalcLayout::tinyWindowNeverGetsNegativeSizes()
{
    // The sizes fail in different ways. At a height of 495 the lists have no room, while 150 x
    // 9000 is high enough but leaves the dishes a width of 150 - 200 - 150 = -200 by the usual
    // sum. Only widths and heights are checked; a left or top may be negative.
    for (const auto& [w, h] : {std::pair{0.0, 0.0}, {2400.0, 495.0}, {150.0, 9000.0}}) {
        CalculationGeometry g = designedCalculationGeometry();
        layOutCalculationWindow(w, h, g);
        for (const TwipRect& r : g.rects) {
            QVERIFY2(r.width >= 0 && r.height >= 0,
                     std::unique_ptr<char[]>(QTest::toString(r)).get());
        }
    }
}

// No application object is made, as the layout is plain arithmetic and needs neither widgets nor
// an event loop.
QTEST_APPLESS_MAIN(TestCalcLayout)
#include "test_calc_layout.moc"
