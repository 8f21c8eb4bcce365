/*
 * Turns a window size into control positions by a fixed chain of steps over one shared geometry.
 * Each step goes through place, which stores the rectangle that was actually applied, so later
 * steps line up with real edges and not requested ones. The order therefore matters: the top row
 * runs left to right, the lists precede their search labels, the buttons stack upwards from the
 * bottom, and the composition label comes last because it needs both the weight box and the print
 * button.
 */
#include "CalcLayout.h"

// The two gender boxes get no entry and stay zero rectangles, which the layout never reads.
CalcGeometry designedCalcGeometry()
{
    CalcGeometry g;
    g[CalcPart::ActivityLabel] = {2040, 240, 1005, 555};
    g[CalcPart::ActivityBox] = {3120, 120, 2895, 675};
    g[CalcPart::AgeLabel] = {6000, 240, 1800, 555};
    g[CalcPart::AgeBox] = {8160, 120, 2895, 675};
    g[CalcPart::BasesList] = {0, 840, 4095, 3390};
    g[CalcPart::DishesList] = {4200, 840, 6975, 3390};
    g[CalcPart::BasesSearchLabel] = {0, 4320, 2340, 435};
    g[CalcPart::DishesSearchLabel] = {4200, 4320, 2340, 435};
    g[CalcPart::WeightLabel] = {840, 5040, 1365, 555};
    g[CalcPart::WeightBox] = {3120, 4920, 1815, 615};
    g[CalcPart::ClearWeightButton] = {4920, 4920, 495, 615};
    g[CalcPart::CompositionLabel] = {120, 5520, 6135, 1815};
    g[CalcPart::AddButton] = {7680, 5040, 3495, 735};
    g[CalcPart::ClearBasketButton] = {7680, 5760, 3495, 735};
    g[CalcPart::PrintButton] = {7680, 6480, 3495, 735};
    return g;
}

void layOutCalcWindow(double W, double H, CalcGeometry& g, const ApplyPlacement& apply)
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

    move(P::ActivityBox, g[P::ActivityLabel].left + g[P::ActivityLabel].width + 30,
         g[P::ActivityBox].top);
    move(P::AgeLabel, g[P::ActivityBox].left + g[P::ActivityBox].width, g[P::AgeLabel].top);
    move(P::AgeBox, g[P::AgeLabel].left + g[P::AgeLabel].width, g[P::AgeBox].top);

    // With H = 9000 and top = 840 the height is 4160. Below H = 4840 it turns negative and the
    // whole placement is skipped, the new width included.
    place(P::BasesList,
          {g[P::BasesList].left, g[P::BasesList].top, W / 3, H - g[P::BasesList].top - 4000});
    move(P::BasesSearchLabel, g[P::BasesList].left,
         g[P::BasesList].top + g[P::BasesList].height + 50);
    // For a bases list at left 0 that took W / 3, the right edge comes to W - 200, level with the
    // buttons: W = 12000 gives left 4100 and width 7700.
    place(P::DishesList, {g[P::BasesList].left + g[P::BasesList].width + 100, g[P::DishesList].top,
                          g[P::BasesList].width * 2 - 300, g[P::BasesList].height});
    move(P::DishesSearchLabel, g[P::DishesList].left,
         g[P::DishesList].top + g[P::DishesList].height + 50);

    // The lowest button goes first, since the two above take their left and top from it.
    move(P::PrintButton, W - g[P::PrintButton].width - 200, H - g[P::PrintButton].height - 700);
    move(P::ClearBasketButton, g[P::PrintButton].left,
         g[P::PrintButton].top - g[P::ClearBasketButton].height);
    move(P::AddButton, g[P::ClearBasketButton].left,
         g[P::ClearBasketButton].top - g[P::AddButton].height);

    const double belowFind = g[P::BasesSearchLabel].top + g[P::BasesSearchLabel].height + 100;
    move(P::WeightLabel, g[P::BasesList].left, belowFind);
    move(P::WeightBox, g[P::BasesList].left + g[P::WeightLabel].width, belowFind);
    move(P::ClearWeightButton, g[P::WeightBox].left + g[P::WeightBox].width,
         g[P::WeightBox].top + 10);

    // The width is taken from where the composition label stood before this step, not from its new
    // left.
    const TwipRect& out = g[P::WeightBox];
    // The top and height terms cancel, so the bottom edge lands at H - 780 wherever the weight box
    // stands.
    place(P::CompositionLabel, {g[P::WeightLabel].left, out.top + out.height + 20,
                                g[P::PrintButton].left - g[P::CompositionLabel].left - 100,
                                H - out.top - out.height - 800});
}
