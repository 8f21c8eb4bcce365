#include "ReportBasket.h"

#include "Composition.h"
#include "CompositionFields.h"
#include "Amount.h"
#include "Regional.h"
#include "TextSplit.h"

#include <cmath>

namespace {

AddResult refuse(AddRefusal refusal, RefusalBox box, const QString& text) {
    AddResult result;
    result.refusal = refusal;
    result.box = box;
    result.text = text;
    return result;
}

QString initialCaption() {
    return QStringLiteral("&Добавить");
}

QString weightText() {
    return QStringLiteral("Выход указан неверно: пересчитать рецептуру на него нельзя!");
}

} // namespace

ReportBasket::ReportBasket() {
    reset();
}

AddResult ReportBasket::add(const QString& curDish, const QString& outText) {
    if (curDish.isEmpty())
        return refuse(AddRefusal::NoDish, RefusalBox::Plain, NoDishText());
    if (upperBound() >= kMaxDishes)
        return refuse(AddRefusal::Full, RefusalBox::Error, FullText());

    // The report reads four numbers and a weight from every entry, so a composition that can't
    // give them is refused instead of being stored half-read.
    auto dish = SplitComposition(curDish);
    const auto yield = dish ? ParseAmount(dish->yield()) : std::nullopt;
    if (!dish || !ReadNutrients(dish->values) || !yield)
        return refuse(AddRefusal::Malformed, RefusalBox::Plain,
                      QStringLiteral("Рецептура загружена с ошибкой, добавить её в отчет "
                                     "нельзя!"));
    const auto weight = ParseAmount(outText);
    if (!weight)
        return refuse(AddRefusal::WeightUnreadable, RefusalBox::Plain, weightText());
    // As on the label, a box holding the dish's own yield means factor 1 even when that yield
    // reads as zero; any other weight over a zero yield has no factor.
    const bool ownYield = outText == dish->yield();
    if (*yield == 0 && !ownYield)
        return refuse(AddRefusal::ZeroYield, RefusalBox::Plain,
                      QStringLiteral("Выход рецептуры равен нулю: пересчитать её на указанный "
                                     "выход нельзя!"));

    QStringList values = dish->values;
    for (QString& field : values) {
        const auto number = regional::readNumber(field);
        if (!number)
            continue;
        const double scaled = *yield == 0 ? *number : *number * *weight / *yield;
        // Out of range of a double: storing it would print "inf" in the report.
        if (!std::isfinite(scaled))
            return refuse(AddRefusal::WeightUnreadable, RefusalBox::Plain, weightText());
        field = regional::formatGeneral(scaled);
    }
    QStringList description = dish->description;
    description[1] = outText;
    const QString stored =
        JoinText({JoinText(values, sep::Sc), JoinText(description, sep::Sc)}, sep::Str);

    if (isEmpty())
        m_entries.front() = stored;
    else
        m_entries.append(stored);
    m_caption = QStringLiteral("Добавить (") + QString::number(upperBound()) + u')';

    AddResult result;
    result.caption = m_caption;
    return result;
}

QString ReportBasket::clear() {
    reset();
    m_caption = QStringLiteral("Добавить");
    return m_caption;
}

void ReportBasket::reset() {
    m_entries = QStringList{QString()};
    m_caption = initialCaption();
}

QString ReportBasket::entry(int i) const {
    if (i < 1 || i > upperBound())
        return QString();
    return m_entries[i - 1];
}

namespace {

// Field `index` of one half (0 values, 1 description) of a stored entry, if it is there.
std::optional<QString> entryField(const QString& entry, int half, qsizetype index) {
    const QStringList halves = SplitText(entry, sep::Str);
    if (halves.size() <= half)
        return std::nullopt;
    const QStringList fields = SplitText(halves[half], sep::Sc);
    if (fields.size() <= index)
        return std::nullopt;
    return fields[index];
}

double valueField(const QString& entry, qsizetype index) {
    const auto field = entryField(entry, 0, index);
    return field ? regional::readNumber(*field).value_or(0.0) : 0.0;
}

} // namespace

QString ReportBasket::GetRepName(int i) const {
    return entryField(entry(i), 1, 0).value_or(QString());
}

double ReportBasket::GetRepKkal(int i) const {
    const QString stored = entry(i);
    if (stored.isEmpty())
        return 0;
    return Calc_Kkal(SplitText(SplitText(stored, sep::Str).front(), sep::Sc), true);
}

double ReportBasket::GetRepProtein(int i) const {
    return valueField(entry(i), 0);
}
double ReportBasket::GetRepFat(int i) const {
    return valueField(entry(i), 1);
}
double ReportBasket::GetRepCarb1(int i) const {
    return valueField(entry(i), 2);
}
double ReportBasket::GetRepCarb2(int i) const {
    return valueField(entry(i), 3);
}

QString ReportBasket::GetRepOut(int i) const {
    if (entry(i).isEmpty())
        return QStringLiteral("0");
    return entryField(entry(i), 1, 1).value_or(QStringLiteral("0"));
}
