/*
 * Holds one table of designed places and turns it into a layout for a given outer size. The layout
 * is a chain: each placement writes the rectangle the control really took back into the geometry,
 * and later placements are computed from it. The order of the steps therefore matters, and the
 * caller must fill the geometry before the first one.
 */
#include "CalculationLayout.h"

namespace {

// In the order of CalculationPart.
constexpr std::array<CalculationPartDesign, kCalculationPartCount> kDesign{{
    {u"cMan", {120, 240, 975, 495}},
    {u"cGirl", {960, 240, 975, 495}},
    {u"lKFA", {2040, 240, 1005, 555}, true},
    {u"cKFA", {3120, 120, 2895, 675}},
    {u"lVozr", {6000, 240, 1800, 555}, true},
    {u"cVozr", {8160, 120, 2895, 675}},
    {u"lBases", {0, 840, 4095, 3390}},
    {u"lFindBB", {0, 4320, 2340, 435}, true},
    {u"lDishes", {4200, 840, 6975, 3390}},
    {u"lFindD", {4200, 4320, 2340, 435}, true},
    {u"cPrint", {7680, 6480, 3495, 735}},
    {u"cClearall", {7680, 5760, 3495, 735}},
    {u"cAdd", {7680, 5040, 3495, 735}},
    {u"lOut", {840, 5040, 1365, 555}, true},
    {u"tOut", {3120, 4920, 1815, 615}},
    {u"cClear", {4920, 4920, 495, 615}},
    {u"lHS", {120, 5520, 6135, 1815}},
}};

} // namespace

const CalculationPartDesign& designOf(CalculationPart part)
{
    // The part is a plain index with no range check, so a new enumerator needs its row at the same
    // position in the table.
    return kDesign[std::size_t(part)];
}

CalculationGeometry designedCalculationGeometry()
{
    CalculationGeometry g;
    for (std::size_t i = 0; i < g.rects.size(); ++i)
        g.rects[i] = kDesign[i].rect;
    return g;
}

void layOutCalculationWindow(double W, double H, CalculationGeometry& g,
                             const ApplyPlacement& apply)
{
    using P = CalculationPart;
    const auto place = [&](P part, const TwipRect& asked) {
        if (asked.width < 0 || asked.height < 0)
            return;
        // Storing the applied result, not the request, lets neighbours follow a list that rounded
        // its height or a label that kept its own size.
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

    // With W = 11400, H = 7695 and top 840 this asks for 3800 x 2855. Below H = 4840 the height
    // turns negative, so the list keeps its old size, width included.
    place(P::BasesList,
          {g[P::BasesList].left, g[P::BasesList].top, W / 3, H - g[P::BasesList].top - 4000});
    move(P::BasesSearchLabel, g[P::BasesList].left,
         g[P::BasesList].top + g[P::BasesList].height + 50);
    // With the bases list at left 0, the right edge lands at W - 200, level with the print button:
    // 3900 + 7300 = 11200 for W = 11400.
    place(P::DishesList, {g[P::BasesList].left + g[P::BasesList].width + 100, g[P::DishesList].top,
                          g[P::BasesList].width * 2 - 300, g[P::BasesList].height});
    move(P::DishesSearchLabel, g[P::DishesList].left,
         g[P::DishesList].top + g[P::DishesList].height + 50);

    // The buttons stack upward from the bottom right corner, so the print button must be placed
    // first.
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
    place(P::CompositionLabel, {g[P::WeightLabel].left, out.top + out.height + 20,
                                g[P::PrintButton].left - g[P::CompositionLabel].left - 100,
                                H - out.top - out.height - 800});
}
