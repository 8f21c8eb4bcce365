#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

// Numbers and dates as the Russian regional settings read and write them (decimal comma, no
// digit grouping), whatever the machine's own locale is.
namespace regional {

// Blanks around, an optional sign, digits with at most one decimal comma, an optional exponent.
// The empty text, a decimal point, "nan", "inf" and anything else read as nothing.
std::optional<double> readNumber(QStringView text);
inline bool isNumeric(QStringView text)
{
    return readNumber(text).has_value();
}

// Fixed decimals, rounded half away from zero on the value's 15-digit decimal form:
// formatFixed(x, 1) is the "0.0" display, formatFixed(x, 0) the "0" display.
QString formatFixed(double value, int decimals);
// The general form: up to 15 significant digits, no trailing zeros, exponent only for very
// large or small magnitudes ("1,5E+16", "1E-05").
QString formatGeneral(double value);
// The long date: "22 декабря 2026 г.".
QString longDate(const QDate& date);

} // namespace regional
