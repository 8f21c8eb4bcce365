#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Splitting at a separator: the pieces between separators in order, empty ones included
// (k separators give k + 1 pieces); the empty text gives no pieces. Exact, case-sensitive.
QStringList SplitText(const QString& text, QStringView separator);
QString JoinText(const QStringList& pieces, QStringView separator);

// The payload separators of the protocol.
namespace sep {
inline constexpr QStringView EB = u"<EB>";
inline constexpr QStringView TB = u"<TB>";
inline constexpr QStringView BL = u"<BL>";
inline constexpr QStringView Str = u"<Str>";
inline constexpr QStringView Sc = u"<Sc>";
} // namespace sep
