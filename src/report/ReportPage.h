#pragma once

#include "PagePicture.h"

#include <QDate>
#include <QString>

struct ReportSource;

// The report page: 11610 x 16905 twips, which is 774 x 1127 pixels of a 96-dpi page. Everything
// on it is placed in those pixels from its top-left corner.
namespace reportpage {
inline constexpr int kWidthTwips = 11610;
inline constexpr int kHeightTwips = 16905;
inline constexpr int kWidthPx = 774;
inline constexpr int kHeightPx = 1127;

// The report's title, also the name its PDF file starts with.
QString title();
} // namespace reportpage

// Cuts a dish name into pieces of 30 characters (not by width, not at word boundaries); every
// piece after the first starts a new line (CR) indented by indent spaces. A name of fewer than
// 30 characters comes back as it is; one of exactly 30 (or 60...) ends with a line of spaces.
QString wrapDishName(const QString& name, int indent);

// Draws the calorie report of source onto a new page, dated today: the header, one row per dish
// with its share of the daily need, the totals from the summed nutrients, the note and the
// footer. No rows stop the page after the column header. A daily need of 0 leaves the share
// cells with a dash, as no share can be computed. A yield too wide for its column goes on over
// the row's next lines, broken after a "/", in a smaller size where one part alone is too wide.
PagePicture drawReportPage(const ReportSource& source, const QDate& today);
