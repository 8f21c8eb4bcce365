#include "CalcLayout.h"

#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(CalcPart)
Q_DECLARE_METATYPE(TwipRect)

namespace QTest {
template <> char* toString(const TwipRect& r)
{
    return qstrdup(QByteArray("(" + QByteArray::number(r.left) + ", " + QByteArray::number(r.top) +
                              ", " + QByteArray::number(r.width) + " x " +
                              QByteArray::number(r.height) + ")")
                       .constData());
}
} // namespace QTest

using P = CalcPart;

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

void TestCalcLayout::designedSize_data()
{
    QTest::addColumn<CalcPart>("part");
    QTest::addColumn<TwipRect>("expected");

    QTest::newRow("lKFA stays") << P::lKFA << TwipRect{2040, 240, 1005, 555};
    QTest::newRow("cKFA after lKFA and a gap") << P::cKFA << TwipRect{3075, 120, 2895, 675};
    QTest::newRow("lVozr right after cKFA") << P::lVozr << TwipRect{5970, 240, 1800, 555};
    QTest::newRow("cVozr right after lVozr") << P::cVozr << TwipRect{7770, 120, 2895, 675};
    QTest::newRow("lBases a third wide") << P::lBases << TwipRect{0, 840, 3800, 2855};
    QTest::newRow("lFindBB under lBases") << P::lFindBB << TwipRect{0, 3745, 2340, 435};
    QTest::newRow("lDishes ends at W - 200") << P::lDishes << TwipRect{3900, 840, 7300, 2855};
    QTest::newRow("lFindD under lDishes") << P::lFindD << TwipRect{3900, 3745, 2340, 435};
    QTest::newRow("cPrint bottom right") << P::cPrint << TwipRect{7705, 6260, 3495, 735};
    QTest::newRow("cClearall on cPrint") << P::cClearall << TwipRect{7705, 5525, 3495, 735};
    QTest::newRow("cAdd on cClearall") << P::cAdd << TwipRect{7705, 4790, 3495, 735};
    QTest::newRow("lOut under lFindBB") << P::lOut << TwipRect{0, 4280, 1365, 555};
    QTest::newRow("tOut after lOut") << P::tOut << TwipRect{1365, 4280, 1815, 615};
    QTest::newRow("cClear after tOut") << P::cClear << TwipRect{3180, 4290, 495, 615};
    QTest::newRow("lHS from its old left") << P::lHS << TwipRect{0, 4915, 7485, 2000};
}

void TestCalcLayout::designedSize()
{
    QFETCH(CalcPart, part);
    QFETCH(TwipRect, expected);

    CalcGeometry g = DesignedCalcGeometry();
    LayoutCalc(11400, 7695, g);
    QCOMPARE(g[part], expected);
}

void TestCalcLayout::compositionWidensAfterFirstLayout()
{
    CalcGeometry g = DesignedCalcGeometry();
    LayoutCalc(11400, 7695, g);
    QCOMPARE(g[P::lHS].width, 7485.0);
    const CalcGeometry first = g;

    LayoutCalc(11400, 7695, g);
    QCOMPARE(g[P::lHS].width, 7605.0);
    g[P::lHS].width = first[P::lHS].width;
    QVERIFY(g.rects == first.rects);
}

// 4500 is less than 840 + 4000: the lists can't shrink enough, so they keep their size and the
// controls under them are placed from it.
void TestCalcLayout::tooLowForLists_data()
{
    QTest::addColumn<CalcPart>("part");
    QTest::addColumn<TwipRect>("expected");

    QTest::newRow("lBases keeps its size") << P::lBases << TwipRect{0, 840, 4095, 3390};
    QTest::newRow("lFindBB from the old height") << P::lFindBB << TwipRect{0, 4280, 2340, 435};
    QTest::newRow("lDishes from the old size") << P::lDishes << TwipRect{4195, 840, 7890, 3390};
    QTest::newRow("lFindD under it") << P::lFindD << TwipRect{4195, 4280, 2340, 435};
    QTest::newRow("cPrint still placed") << P::cPrint << TwipRect{7705, 3065, 3495, 735};
    QTest::newRow("tOut below lFindBB") << P::tOut << TwipRect{1365, 4815, 1815, 615};
    QTest::newRow("lHS would be negative: kept") << P::lHS << TwipRect{120, 5520, 6135, 1815};
}

void TestCalcLayout::tooLowForLists()
{
    QFETCH(CalcPart, part);
    QFETCH(TwipRect, expected);

    CalcGeometry g = DesignedCalcGeometry();
    LayoutCalc(11400, 4500, g);
    QCOMPARE(g[part], expected);
}

// A list that rounds its height to whole rows: the controls below follow the height it took.
void TestCalcLayout::readsBackAppliedGeometry()
{
    const double row = 300;
    QList<P> applied;
    const auto apply = [&](P part, const TwipRect& asked) {
        applied.append(part);
        TwipRect took = asked;
        if (part == P::lBases || part == P::lDishes)
            took.height = std::floor(asked.height / row) * row;
        return took;
    };

    CalcGeometry g = DesignedCalcGeometry();
    LayoutCalc(11400, 7695, g, apply);
    QCOMPARE(g[P::lBases].height, 2700.0);
    QCOMPARE(g[P::lDishes].height, 2700.0);
    QCOMPARE(g[P::lFindBB].top, 840.0 + 2700 + 50);
    QCOMPARE(g[P::lFindD].top, 840.0 + 2700 + 50);
    QCOMPARE(g[P::lOut].top, 840.0 + 2700 + 50 + 435 + 100);
    QCOMPARE(applied,
             (QList<P>{P::cKFA, P::lVozr, P::cVozr, P::lBases, P::lFindBB, P::lDishes, P::lFindD,
                       P::cPrint, P::cClearall, P::cAdd, P::lOut, P::tOut, P::cClear, P::lHS}));
}

void TestCalcLayout::biggerFontMovesChains()
{
    CalcGeometry g = DesignedCalcGeometry();
    g[P::lKFA].width = 1500;
    g[P::lVozr].width = 2400;
    g[P::lFindBB].height = 600;
    g[P::lOut].width = 1800;
    LayoutCalc(11400, 7695, g);

    QCOMPARE(g[P::cKFA].left, 2040.0 + 1500 + 30);
    QCOMPARE(g[P::lVozr].left, 3570.0 + 2895);
    QCOMPARE(g[P::cVozr].left, 6465.0 + 2400);
    QCOMPARE(g[P::lOut].top, 3745.0 + 600 + 100);
    QCOMPARE(g[P::tOut], (TwipRect{1800, 4445, 1815, 615}));
    QCOMPARE(g[P::cClear].top, 4455.0);
    QCOMPARE(g[P::lHS].top, 4445.0 + 615 + 20);
    QCOMPARE(g[P::lHS].height, 7695.0 - 4445 - 615 - 800);
}

void TestCalcLayout::tinyWindowNeverGetsNegativeSizes()
{
    for (const auto& [w, h] : {std::pair{0.0, 0.0}, {2400.0, 495.0}, {150.0, 9000.0}}) {
        CalcGeometry g = DesignedCalcGeometry();
        LayoutCalc(w, h, g);
        for (const TwipRect& r : g.rects) {
            QVERIFY2(r.width >= 0 && r.height >= 0,
                     std::unique_ptr<char[]>(QTest::toString(r)).get());
        }
    }
}

QTEST_APPLESS_MAIN(TestCalcLayout)
#include "test_calc_layout.moc"
