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
enum class CalcPart {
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
inline constexpr int kCalcPartCount = int(CalcPart::CompositionLabel) + 1;

struct CalcGeometry {
    std::array<TwipRect, kCalcPartCount> rects{};

    TwipRect& operator[](CalcPart part) { return rects[std::size_t(part)]; }
    const TwipRect& operator[](CalcPart part) const { return rects[std::size_t(part)]; }
};

// A control as designed: its name (objectName) and its place in twips. A label that fits its
// caption is placed at left and top and takes the size its caption needs; its size here is the
// size that caption takes at the design font.
struct CalcPartDesign {
    QStringView name;
    TwipRect rect;
    bool fitsCaption = false;
};

// The one table of the designed controls: the window is built from it, and tests read it.
const CalcPartDesign& designOf(CalcPart part);

// The geometry as designed, labels at the size their captions take at the design font.
CalcGeometry designedCalcGeometry();

// Applies one placement to the real control and returns the geometry the control actually took
// (a list may round its height, a label keeps its own size). Without one, placements are taken
// as asked.
using ApplyPlacement = std::function<TwipRect(CalcPart part, const TwipRect& asked)>;

// Places the controls for a window whose outer size (frame and title bar included) is
// width x height. geometry holds the controls' current geometry and is updated step by step, so
// each step reads what the earlier ones applied. A placement with a negative width or height is
// skipped: that control keeps its geometry and the later steps read it as it is.
void layOutCalcWindow(double width, double height, CalcGeometry& geometry,
                      const ApplyPlacement& apply = {});
