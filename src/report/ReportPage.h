#pragma once

#include "PrinterAccess.h"

#include <QDate>
#include <QString>

class ReportSource;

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

// Cuts sStr into pieces of 30 characters (not by width, not at word boundaries); every piece
// after the first starts a new line (CR) indented by lAbzac spaces. sStr is used up: it keeps
// what is left after the last whole piece. A text of fewer than 30 characters comes back as it
// is; one of exactly 30 (or 60...) ends with a line of spaces only.
QString GetStr(QString& sStr, int lAbzac);

// Draws the calorie report of the basket and group of source onto a new page, dated today: the
// header, one row per dish with its share of the daily need, the totals from the summed
// nutrients, the note and the footer. An empty basket stops after the column header. A daily
// need of 0 leaves the share cells with a dash, as no share can be computed.
PagePicture Form_Kkal(ReportSource& source, const QDate& today);
