#include "ReportPage.h"

#include "Regional.h"
#include "ReportSource.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace {

constexpr char16_t kTitle[] = u"Расчет калорийности";
constexpr char16_t kVisitDate[] = u"Дата посещения: ";
constexpr char16_t kEnterprise[] = u"          предприятие: ";
constexpr char16_t kRestaurant[] = u"Ресторан Вельмира";
constexpr char16_t kGroup[] = u"группа: ";
constexpr char16_t kRule[] = u"____________________________________________________________________"
                             u"____________________________";
constexpr char16_t kHeader1[] =
    u"Выход,               Пищевая ценность              Калорийность,   Удовлетворение";
constexpr char16_t kHeader2Right[] =
    u"Белки,г    Жиры, г    Углеводы,г          ккал               суточной потребности, %";
constexpr char16_t kHeader2Left[] = u"Изделие (блюдо)                                       г";
constexpr char16_t kTotals[] = u"Итого:";
constexpr char16_t kNote[] = u"Примечание. Примерное распределение калорийности по приемам: "
                             u"завтрак - 25%, обед - 35%, полдник - 15%, ужин - 25%.";
constexpr char16_t kFooter[] =
    u"Отчет подготовлен в программе 'Кводима для общественного питания', в.5.ХХ";

constexpr int kWrapIndent = 24;
constexpr int kWrapWidth = 30;

constexpr double kNameX = 70;
constexpr double kYieldX = 280;
constexpr double kProteinX = 320;
constexpr double kFatX = 380;
constexpr double kCarbsX = 450;
constexpr double kKcalX = 520;
constexpr double kShareX = 620;
// The yield column's width: a yield stops at least 4 pixels before the proteins column.
constexpr int kYieldWidth = int(kProteinX - kYieldX) - 4;
// Below this size a yield part is cut between characters instead of drawn smaller still.
constexpr double kSmallestYieldPointSize = 6;
constexpr double kYieldShrinkStep = 0.5;

// One line of a cell, in the body font or a smaller size of it.
struct CellLine {
    QString text;
    double pointSize = 0;
};

// Text output with a current position: a text is drawn with its top-left corner at (x, y), then
// x goes back to 0 and y down by one line of the current font. A CR inside a text ends the line
// in the same way. Line heights are those of the 96-dpi page.
class PageWriter {
public:
    explicit PageWriter(PagePicture& page)
        : m_page(page)
    {
    }

    void setFont(const QFont& font)
    {
        m_font = font;
        const QFontMetrics metrics = PagePicture::metrics(m_font);
        m_lineHeight = metrics.height();
        // The font's exact ascent, so that a text's top lies exactly on y at any resolution.
        m_ascent = PagePicture::exactMetrics(m_font).ascent();
    }

    void print(const QString& text)
    {
        for (const QString& line : text.split(u'\r')) {
            // A text's top lies on y: its baseline is the ascent below.
            if (!line.isEmpty())
                m_page.addText(m_font, Qt::black, QPointF(x, y + m_ascent), line);
            x = 0;
            y += m_lineHeight;
        }
    }

    void printAt(double atX, double atY, const QString& text)
    {
        x = atX;
        y = atY;
        print(text);
    }

    // Draws a cell's lines one below the other from (atX, atY), each on the baseline of its line
    // in the current font, and returns the y below the last. The position is left as it was.
    double printCell(double atX, double atY, const QList<CellLine>& lines)
    {
        double lineY = atY;
        for (const CellLine& line : lines) {
            if (!line.text.isEmpty())
                drawInSize(QPointF(atX, lineY + m_ascent), line.text, line.pointSize);
            lineY += m_lineHeight;
        }
        return lineY;
    }

    double lineBelow(double atY) const { return atY + m_lineHeight; }

    // Whole pixels the text takes in the font on the page.
    int widthOf(const QString& text, const QFont& font) const
    {
        return PagePicture::metrics(font).horizontalAdvance(text);
    }

    const QFont& font() const { return m_font; }

    // The current y rounded to a whole pixel, where a row's cells line up.
    double rowY() const { return std::nearbyint(y); }

    double x = 0;
    double y = 0;

private:
    void drawInSize(const QPointF& baseline, const QString& text, double pointSize)
    {
        QFont font = m_font;
        if (pointSize != font.pointSizeF())
            font.setPointSizeF(pointSize);
        m_page.addText(font, Qt::black, baseline, text);
    }

    PagePicture& m_page;
    QFont m_font;
    int m_lineHeight = 0;
    double m_ascent = 0;
};

QString text(const char16_t* literal)
{
    return QString::fromUtf16(literal);
}

QString share(double kcal, double need)
{
    if (need == 0)
        return QStringLiteral("—");
    return regional::formatFixed(kcal / need * 100, 0) + u'%';
}

// The parts of a yield such as 200/15/7, each with the separator that ends it: "200/", "15/", "7".
QStringList yieldParts(const QString& yield)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < yield.size(); ++i) {
        if (yield[i] == u'/' || yield[i] == u'\\') {
            parts.append(yield.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < yield.size() || parts.isEmpty())
        parts.append(yield.mid(start));
    return parts;
}

// A line of a yield too wide for its column even on its own: the body font made smaller until it
// fits, or, below the smallest size, cut into as many characters as fit at that size.
QList<CellLine> shrinkToColumn(const PageWriter& out, const QString& line)
{
    QFont font = out.font();
    for (double size = font.pointSizeF() - kYieldShrinkStep; size > kSmallestYieldPointSize;
         size -= kYieldShrinkStep) {
        font.setPointSizeF(size);
        if (out.widthOf(line, font) <= kYieldWidth)
            return {{line, size}};
    }
    font.setPointSizeF(kSmallestYieldPointSize);
    QList<CellLine> lines;
    QString piece;
    for (const QChar c : line) {
        if (!piece.isEmpty() && !c.isLowSurrogate() && out.widthOf(piece + c, font) > kYieldWidth) {
            lines.append({piece, kSmallestYieldPointSize});
            piece.clear();
        }
        piece += c;
    }
    lines.append({piece, kSmallestYieldPointSize});
    return lines;
}

// The lines of a yield cell: as many parts on a line as fit the column in the current font.
QList<CellLine> yieldLines(const PageWriter& out, const QString& yield)
{
    const QFont& font = out.font();
    // A line that took a part because the whole fitted is known to fit: only lines of one part
    // are measured again.
    QStringList texts;
    QList<bool> fits;
    for (const QString& part : yieldParts(yield)) {
        if (!texts.isEmpty() && out.widthOf(texts.last() + part, font) <= kYieldWidth) {
            texts.last() += part;
            fits.last() = true;
        } else {
            texts.append(part);
            fits.append(false);
        }
    }
    QList<CellLine> lines;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (fits[i] || out.widthOf(texts[i], font) <= kYieldWidth)
            lines.append({texts[i], font.pointSizeF()});
        else
            lines += shrinkToColumn(out, texts[i]);
    }
    return lines;
}

void drawReport(PageWriter& out, const ReportSource& source, const QDate& today)
{
    using regional::formatFixed;
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(14);
    out.setFont(font);
    out.printAt(300, 70, text(kTitle));

    font.setPointSize(10);
    out.setFont(font);
    out.x = kNameX;
    out.print(text(kVisitDate) + regional::longDate(today) + text(kEnterprise) + text(kRestaurant));
    out.x = kNameX;
    out.print(text(kGroup) + source.group);
    out.x = kNameX;
    out.print(text(kRule));
    out.x = 270;
    out.print(text(kHeader1));
    // The "г" closing the left part stands under "Выход," of the first line.
    const double headerY = out.rowY();
    out.printAt(kProteinX, headerY, text(kHeader2Right));
    out.printAt(kNameX, headerY, text(kHeader2Left));
    out.x = kNameX;
    out.print(text(kRule));
    if (source.rows.isEmpty())
        return;

    double protein = 0, fat = 0, carbs38 = 0, carbs41 = 0;
    for (const BasketEntry& row : source.rows) {
        const double y = out.rowY();
        QList<CellLine> yield = yieldLines(out, row.yield);
        out.printCell(kYieldX, y, {yield.takeFirst()});
        out.printAt(kProteinX, y, formatFixed(row.protein, 1));
        out.printAt(kFatX, y, formatFixed(row.fat, 1));
        out.printAt(kCarbsX, y, formatFixed(row.carbs38 + row.carbs41, 1));
        out.printAt(kKcalX, y, formatFixed(row.kcal, 0));
        out.printAt(kShareX, y, share(row.kcal, source.dailyNeed));
        // A name wrapped onto several lines makes its row that many lines high, a yield over
        // more lines than the name higher still; the next row begins below both.
        out.printAt(kNameX, y, wrapDishName(row.name, kWrapIndent));
        out.y = std::max(out.y, out.printCell(kYieldX, out.lineBelow(y), yield));
        protein += row.protein;
        fat += row.fat;
        carbs38 += row.carbs38;
        carbs41 += row.carbs41;
    }
    out.x = kNameX;
    out.print(text(kRule));

    font.setBold(true);
    out.setFont(font);
    out.x = kNameX;
    const double y = out.rowY();
    out.print(text(kTotals));
    out.printAt(kProteinX, y, formatFixed(protein, 1));
    out.printAt(kFatX, y, formatFixed(fat, 1));
    out.printAt(kCarbsX, y, formatFixed(carbs38 + carbs41, 1));
    // From the summed nutrients, not the rows' rounded energies, so it may differ from their sum.
    const double energy = protein * 4 + fat * 9 + carbs38 * 3.8 + carbs41 * 4.1;
    out.printAt(kKcalX, y, formatFixed(energy, 0));
    out.printAt(kShareX, y, share(energy, source.dailyNeed));
    font.setBold(false);
    out.setFont(font);
    out.x = kNameX;
    out.print(text(kRule));
    out.x = kNameX;
    out.print(text(kNote));
    out.print(QString());
    font.setPointSize(font.pointSize() - 2);
    out.setFont(font);
    out.x = kNameX;
    out.print(text(kFooter));
}

} // namespace

namespace reportpage {
QString title()
{
    return text(kTitle);
}
} // namespace reportpage

QString wrapDishName(const QString& name, int indent)
{
    if (name.size() < kWrapWidth)
        return name;
    const QString lineBreak = u'\r' + QString(indent, u' ');
    QString result = name.left(kWrapWidth);
    qsizetype from = kWrapWidth;
    for (; from + kWrapWidth <= name.size(); from += kWrapWidth)
        result += lineBreak + name.mid(from, kWrapWidth);
    return result + lineBreak + name.mid(from);
}

PagePicture drawReportPage(const ReportSource& source, const QDate& today)
{
    PagePicture page;
    // Nothing is drawn beyond the page's edges.
    page.setClip(QRect(0, 0, reportpage::kWidthPx, reportpage::kHeightPx));
    PageWriter out(page);
    drawReport(out, source, today);
    return page;
}
