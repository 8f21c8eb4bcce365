#pragma once

#include <QStringView>

#include <array>
#include <functional>

// The arrangement of the calculation window's controls for a window size. Everything here is
// in twips (1/1440 inch), from the top left corner of the client area, and may be fractional.

struct TwipRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const TwipRect&, const TwipRect&) = default;
};

// The window's controls; the layout reads or places all but the two gender boxes.
enum class CalculationPart {
    MenBox,
    WomenBox,
    ActivityLabel,
    ActivityBox,
    AgeLabel,
    AgeBox,
    BasesList,
    BasesSearchLabel,
    DishesList,
    DishesSearchLabel,
    PrintButton,
    ClearBasketButton,
    AddButton,
    WeightLabel,
    WeightBox,
    ClearWeightButton,
    CompositionLabel,
};
inline constexpr int kCalculationPartCount = int(CalculationPart::CompositionLabel) + 1;

struct CalculationGeometry {
    std::array<TwipRect, kCalculationPartCount> rects{};

    TwipRect& operator[](CalculationPart part) { return rects[std::size_t(part)]; }
    const TwipRect& operator[](CalculationPart part) const { return rects[std::size_t(part)]; }
};

// A control as designed: its name (objectName) and its place in twips. A label that fits its
// caption is placed at left and top and takes the size its caption needs; its size here is the
// size that caption takes at the design font.
struct CalculationPartDesign {
    QStringView name;
    TwipRect rect;
    bool fitsCaption = false;
};

// The one table of the designed controls: the window is built from it, and tests read it.
const CalculationPartDesign& designOf(CalculationPart part);

// The geometry as designed, labels at the size their captions take at the design font.
CalculationGeometry designedCalculationGeometry();

// Applies one placement to the real control and returns the geometry the control actually took
// (a list may round its height, a label keeps its own size). Without one, placements are taken
// as asked.
using ApplyPlacement = std::function<TwipRect(CalculationPart part, const TwipRect& asked)>;

// Places the controls for a window whose outer size (frame and title bar included) is
// width x height. geometry holds the controls' current geometry and is updated step by step, so
// each step reads what the earlier ones applied. A placement with a negative width or height is
// skipped: that control keeps its geometry and the later steps read it as it is.
void layOutCalculationWindow(double width, double height, CalculationGeometry& geometry,
                             const ApplyPlacement& apply = {});
