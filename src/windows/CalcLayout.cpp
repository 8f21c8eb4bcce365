#include "CalcLayout.h"

CalcGeometry DesignedCalcGeometry()
{
    CalcGeometry g;
    g[CalcPart::lKFA] = {2040, 240, 1005, 555};
    g[CalcPart::cKFA] = {3120, 120, 2895, 675};
    g[CalcPart::lVozr] = {6000, 240, 1800, 555};
    g[CalcPart::cVozr] = {8160, 120, 2895, 675};
    g[CalcPart::lBases] = {0, 840, 4095, 3390};
    g[CalcPart::lDishes] = {4200, 840, 6975, 3390};
    g[CalcPart::lFindBB] = {0, 4320, 2340, 435};
    g[CalcPart::lFindD] = {4200, 4320, 2340, 435};
    g[CalcPart::lOut] = {840, 5040, 1365, 555};
    g[CalcPart::tOut] = {3120, 4920, 1815, 615};
    g[CalcPart::cClear] = {4920, 4920, 495, 615};
    g[CalcPart::lHS] = {120, 5520, 6135, 1815};
    g[CalcPart::cAdd] = {7680, 5040, 3495, 735};
    g[CalcPart::cClearall] = {7680, 5760, 3495, 735};
    g[CalcPart::cPrint] = {7680, 6480, 3495, 735};
    return g;
}

void LayoutCalc(double W, double H, CalcGeometry& g, const ApplyPlacement& apply)
{
    using P = CalcPart;
    const auto place = [&](P part, const TwipRect& asked) {
        if (asked.width < 0 || asked.height < 0)
            return;
        g[part] = apply ? apply(part, asked) : asked;
    };
    // Only the place changes; the size stays what the control has.
    const auto move = [&](P part, double left, double top) {
        place(part, {left, top, g[part].width, g[part].height});
    };

    move(P::cKFA, g[P::lKFA].left + g[P::lKFA].width + 30, g[P::cKFA].top);
    move(P::lVozr, g[P::cKFA].left + g[P::cKFA].width, g[P::lVozr].top);
    move(P::cVozr, g[P::lVozr].left + g[P::lVozr].width, g[P::cVozr].top);

    place(P::lBases, {g[P::lBases].left, g[P::lBases].top, W / 3, H - g[P::lBases].top - 4000});
    move(P::lFindBB, g[P::lBases].left, g[P::lBases].top + g[P::lBases].height + 50);
    place(P::lDishes, {g[P::lBases].left + g[P::lBases].width + 100, g[P::lDishes].top,
                       g[P::lBases].width * 2 - 300, g[P::lBases].height});
    move(P::lFindD, g[P::lDishes].left, g[P::lDishes].top + g[P::lDishes].height + 50);

    move(P::cPrint, W - g[P::cPrint].width - 200, H - g[P::cPrint].height - 700);
    move(P::cClearall, g[P::cPrint].left, g[P::cPrint].top - g[P::cClearall].height);
    move(P::cAdd, g[P::cClearall].left, g[P::cClearall].top - g[P::cAdd].height);

    const double belowFind = g[P::lFindBB].top + g[P::lFindBB].height + 100;
    move(P::lOut, g[P::lBases].left, belowFind);
    move(P::tOut, g[P::lBases].left + g[P::lOut].width, belowFind);
    move(P::cClear, g[P::tOut].left + g[P::tOut].width, g[P::tOut].top + 10);

    // The width is taken from where lHS stood before this step, not from its new left.
    const TwipRect& out = g[P::tOut];
    place(P::lHS, {g[P::lOut].left, out.top + out.height + 20,
                   g[P::cPrint].left - g[P::lHS].left - 100, H - out.top - out.height - 800});
}
