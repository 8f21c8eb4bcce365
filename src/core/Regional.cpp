/*
 * Reads and writes numbers and dates in Russian form without consulting any locale. Reading checks
 * the text by hand while building an ASCII copy with a point, which std::from_chars then converts.
 * Both number formatters start from toDecimal(), which reduces the value to 15 significant digits
 * and a power of ten; they then work on digit strings, and withComma() swaps the point at the end.
 */
#include "Regional.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar(0x00A0);
}

// The value's decimal digits as the desktop sees them: 15 significant digits.
struct Decimal {
    bool negative = false;
    std::string digits; // 15 digits, first non-zero unless the value is zero
    int exponent = 0;   // value = 0.d1d2d3... * 10^exponent
};

// The value must be finite; both callers check that first. 1234.5 prints as "1.23450000000000e+03"
// and gives digits "123450000000000" with exponent 4.
Decimal toDecimal(double value)
{
    Decimal d;
    // The shortest exact form with 15 significant digits: "d.dddddddddddddde+XX".
    char buf[40];
    const char* const end =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14).ptr;
    const char* p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    const char* const e = std::find(p, end, 'e');
    // Gathered in a buffer of its own: appending the range straight from buf makes GCC 12's
    // -Wrestrict raise a false alarm in Release builds.
    char digits[20];
    std::size_t count = 0;
    digits[count++] = *p;
    // Starts at p + 2 to step over the first digit and the point.
    for (const char* q = p + 2; q < e && count < sizeof digits; ++q)
        digits[count++] = *q;
    d.digits.assign(digits, count);
    // std::from_chars takes a minus but not a plus, so the plus is skipped.
    const char* const exponent = e[1] == '+' ? e + 2 : e + 1;
    std::from_chars(exponent, end, d.exponent);
    // The printed form has one digit before the point, Decimal has none.
    d.exponent += 1;
    // Zero gets a fixed form, so negative zero loses its sign here.
    if (d.digits.find_first_not_of('0') == std::string::npos) {
        d.negative = false;
        d.exponent = 1;
    }
    return d;
}

QString withComma(std::string s)
{
    for (char& c : s) {
        if (c == '.')
            c = ',';
    }
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

} // namespace

namespace regional {

std::optional<double> readNumber(QStringView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    std::string ascii;
    ascii.reserve(std::size_t(e - b));
    qsizetype i = b;
    // Reads as 0 past the end, so the scanning loops below need no bounds checks of their own.
    auto at = [&](qsizetype k) { return k < e ? text[k].unicode() : char16_t(0); };
    if (at(i) == u'+' || at(i) == u'-') {
        // A plus is accepted but not copied, since std::from_chars rejects a leading one.
        if (at(i) == u'-')
            ascii += '-';
        ++i;
    }
    int digits = 0;
    while (at(i) >= u'0' && at(i) <= u'9') {
        ascii += char(at(i++));
        ++digits;
    }
    if (at(i) == u',') {
        ascii += '.';
        ++i;
        while (at(i) >= u'0' && at(i) <= u'9') {
            ascii += char(at(i++));
            ++digits;
        }
    }
    // Digits on either side of the comma are enough: ",5" and "5," pass, a lone "-" or "," does
    // not.
    if (digits == 0)
        return std::nullopt;
    if (at(i) == u'e' || at(i) == u'E') {
        ascii += 'e';
        ++i;
        if (at(i) == u'+' || at(i) == u'-')
            ascii += char(at(i++));
        int expDigits = 0;
        while (at(i) >= u'0' && at(i) <= u'9') {
            ascii += char(at(i++));
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    // Anything left over, such as a second comma or a point, rejects the whole text.
    if (i != e)
        return std::nullopt;
    double value = 0;
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // A number too large for a double, such as "1e999", is refused here.
    if (ec != std::errc() || ptr != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString formatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString();
    const Decimal d = toDecimal(value);
    // Digits kept: those before the point plus the decimals; round the rest half away from zero.
    const int keep = d.exponent + decimals;
    std::string kept;
    if (keep >= 0) {
        kept = d.digits.substr(0, std::size_t(std::min<int>(keep, int(d.digits.size()))));
        kept.resize(std::size_t(keep), '0');
        const bool roundUp = keep < int(d.digits.size()) && d.digits[std::size_t(keep)] >= '5';
        if (roundUp) {
            // Carries through trailing nines. 9.99 with 1 decimal keeps "99", which turns into
            // "00" and gains a leading 1: "10,0". With keep 0 nothing is kept, and 0.05 still
            // rounds up to "0,1".
            int k = keep - 1;
            while (k >= 0 && kept[std::size_t(k)] == '9')
                kept[std::size_t(k--)] = '0';
            if (k >= 0)
                ++kept[std::size_t(k)];
            else
                kept.insert(kept.begin(), '1');
        }
    }
    // kept holds the scaled integer value * 10^decimals; lay it out with its point.
    kept.erase(0, std::min(kept.find_first_not_of('0'), kept.size()));
    // Pads so that at least one digit stands before the point.
    if (int(kept.size()) <= decimals)
        kept.insert(0, std::size_t(decimals + 1 - int(kept.size())), '0');
    std::string out = kept;
    if (decimals > 0)
        out.insert(out.size() - std::size_t(decimals), 1, '.');
    // A negative value that rounds to zero loses its minus: -0.04 with 1 decimal is "0,0".
    const bool zero = out.find_first_not_of("0.") == std::string::npos;
    if (d.negative && !zero)
        out.insert(0, 1, '-');
    return withComma(out);
}

QString formatGeneral(double value)
{
    if (!std::isfinite(value))
        return QString();
    const Decimal d = toDecimal(value);
    std::string digits = d.digits;
    // For zero the search finds nothing, and npos + 1 wraps to 0, so every digit is erased and the
    // empty case below answers.
    digits.erase(digits.find_last_not_of('0') + 1);
    if (digits.empty())
        return QStringLiteral("0");
    std::string out;
    const int exp10 = d.exponent - 1; // exponent of the first digit
    // 0.0001 is still written out as "0,0001"; 0.00001 becomes "1E-05".
    if (exp10 >= 15 || exp10 < -4) {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out.append(1, '.').append(digits, 1); // not "." + substr: GCC 12 -Wrestrict false alarm
        char e[16];
        std::snprintf(e, sizeof e, "E%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
        out += e;
    } else if (d.exponent <= 0) {
        // The negated exponent is the number of zeros between the point and the first digit.
        out = "0." + std::string(std::size_t(-d.exponent), '0') + digits;
    } else if (int(digits.size()) <= d.exponent) {
        // Puts back the integer zeros trimmed above: 1500 has digits "15" and exponent 4, so two
        // are added.
        out = digits + std::string(std::size_t(d.exponent - int(digits.size())), '0');
    } else {
        out = digits.substr(0, std::size_t(d.exponent)) + "." +
              digits.substr(std::size_t(d.exponent));
    }
    if (d.negative)
        out.insert(0, 1, '-');
    return withComma(out);
}

// The date must be valid: its month, 1 to 12, less one indexes the table.
QString longDate(const QDate& date)
{
    static const char16_t* const months[] = {u"января",   u"февраля", u"марта",  u"апреля",
                                             u"мая",      u"июня",    u"июля",   u"августа",
                                             u"сентября", u"октября", u"ноября", u"декабря"};
    return QString::number(date.day()) + u' ' + QString::fromUtf16(months[date.month() - 1]) +
           u' ' + QString::number(date.year()) + QStringLiteral(" г.");
}

} // namespace regional
