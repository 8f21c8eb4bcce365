#pragma once

#include <QString>
#include <QStringView>

// The payload separators of the protocol. Payloads are split at them without copies by
// forEachPiece() and leadingFields() (TextViews.h).
namespace sep {
inline constexpr QStringView EB = u"<EB>";
inline constexpr QStringView TB = u"<TB>";
inline constexpr QStringView BL = u"<BL>";
inline constexpr QStringView Str = u"<Str>";
inline constexpr QStringView Sc = u"<Sc>";
} // namespace sep

// Lines inside the program end in "\n". A server text that reaches a box or the log gets its own
// line ends (CR LF or a lone CR) turned into "\n".
QString withLineFeeds(QString text);
