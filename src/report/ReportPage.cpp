#include "ReportPage.h"

#include "Regional.h"
#include "ReportSource.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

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

// Text output with a current position: a text is drawn with its top-left corner at (x, y), then
// x goes back to 0 and y down by one line of the current font. A CR inside a text ends the line
// in the same way. Line heights are those of the 96-dpi page.
class PageWriter {
public:
    PageWriter(QPainter& painter, const QPaintDevice& page)
        : m_painter(painter)
        , m_page(page)
    {
    }

    void setFont(const QFont& font)
    {
        m_painter.setFont(font);
        const QFontMetrics metrics(m_painter.font(), &m_page);
        m_lineHeight = metrics.height();
        m_ascent = metrics.ascent();
    }

    void print(const QString& text)
    {
        for (const QString& line : text.split(u'\r')) {
            // A replayed picture finds a text's top from its baseline by the whole-pixel
            // ascent, so the top lands exactly on y.
            if (!line.isEmpty())
                m_painter.drawText(QPointF(x, y + m_ascent), line);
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

    // The current y rounded to a whole pixel, where a row's cells line up.
    double rowY() const { return std::nearbyint(y); }

    double x = 0;
    double y = 0;

private:
    QPainter& m_painter;
    const QPaintDevice& m_page;
    int m_lineHeight = 0;
    int m_ascent = 0;
};

QString text(const char16_t* literal)
{
    return QString::fromUtf16(literal);
}

QString share(double kkal, double need)
{
    if (need == 0)
        return QStringLiteral("—");
    return regional::formatFixed(kkal / need * 100, 0) + u'%';
}

} // namespace

namespace reportpage {
QString title()
{
    return text(kTitle);
}
} // namespace reportpage

QString GetStr(QString& sStr, int lAbzac)
{
    const QString indent = u'\r' + QString(lAbzac, u' ');
    QString result;
    while (sStr.size() >= kWrapWidth) {
        if (!result.isEmpty())
            result += indent;
        result += sStr.left(kWrapWidth);
        sStr.remove(0, kWrapWidth);
    }
    if (result.isEmpty())
        return sStr;
    return result + indent + sStr;
}

namespace {

void drawReport(PageWriter& out, ReportSource& source, const QDate& today)
{
    using regional::formatFixed;
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(14);
    out.setFont(font);
    out.printAt(300, 70, text(kTitle));

    font.setPointSize(10);
    out.setFont(font);
    out.x = 70;
    out.print(text(kVisitDate) + regional::longDate(today) + text(kEnterprise) + text(kRestaurant));
    out.x = 70;
    out.print(text(kGroup) + source.GetFullGroup());
    out.x = 70;
    out.print(text(kRule));
    out.x = 270;
    out.print(text(kHeader1));
    // The "г" closing the left part stands under "Выход," of the first line.
    const double headerY = out.rowY();
    out.printAt(320, headerY, text(kHeader2Right));
    out.printAt(70, headerY, text(kHeader2Left));
    out.x = 70;
    out.print(text(kRule));
    if (source.isEmpty())
        return;

    double protein = 0, fat = 0, carb1 = 0, carb2 = 0;
    for (int i = 1; i <= source.upperBound(); ++i) {
        const double y = out.rowY();
        out.printAt(280, y, source.GetRepOut(i));
        out.printAt(320, y, formatFixed(source.GetRepProtein(i), 1));
        out.printAt(380, y, formatFixed(source.GetRepFat(i), 1));
        out.printAt(450, y, formatFixed(source.GetRepCarb1(i) + source.GetRepCarb2(i), 1));
        const double kkal = source.GetRepKkal(i);
        out.printAt(520, y, formatFixed(kkal, 0));
        out.printAt(620, y, share(kkal, source.GetFizEnergy()));
        // Printed last, so a name wrapped onto several lines makes its row that many lines high.
        QString name = source.GetRepName(i);
        out.printAt(70, y, GetStr(name, kWrapIndent));
        protein += source.GetRepProtein(i);
        fat += source.GetRepFat(i);
        carb1 += source.GetRepCarb1(i);
        carb2 += source.GetRepCarb2(i);
    }
    out.x = 70;
    out.print(text(kRule));

    font.setBold(true);
    out.setFont(font);
    out.x = 70;
    const double y = out.rowY();
    out.print(text(kTotals));
    out.printAt(320, y, formatFixed(protein, 1));
    out.printAt(380, y, formatFixed(fat, 1));
    out.printAt(450, y, formatFixed(carb1 + carb2, 1));
    // From the summed nutrients, not the rows' rounded energies, so it may differ from their sum.
    const double energy = protein * 4 + fat * 9 + carb1 * 3.8 + carb2 * 4.1;
    out.printAt(520, y, formatFixed(energy, 0));
    out.printAt(620, y, share(energy, source.GetFizEnergy()));
    font.setBold(false);
    out.setFont(font);
    out.x = 70;
    out.print(text(kRule));
    out.x = 70;
    out.print(text(kNote));
    out.print(QString());
    font.setPointSize(font.pointSize() - 2);
    out.setFont(font);
    out.x = 70;
    out.print(text(kFooter));
}

} // namespace

PagePicture Form_Kkal(ReportSource& source, const QDate& today)
{
    PagePicture page;
    QPainter painter(&page);
    painter.setPen(Qt::black);
    // Nothing is drawn beyond the page's edges.
    painter.setClipRect(QRect(0, 0, reportpage::kWidthPx, reportpage::kHeightPx));
    PageWriter out(painter, page);
    drawReport(out, source, today);
    painter.end();
    return page;
}
