#include "ReportBasket.h"

#include "Amount.h"
#include "Regional.h"

#include <cmath>

namespace {

AddResult refuse(AddRefusal refusal, RefusalBox box, const QString& text)
{
    AddResult result;
    result.refusal = refusal;
    result.box = box;
    result.text = text;
    return result;
}

QString weightRefusalText()
{
    return QStringLiteral("Выход указан неверно: пересчитать рецептуру на него нельзя!");
}

// A figure as the regional general form writes it: 15 significant digits.
double fifteenDigits(double value)
{
    return regional::readNumber(regional::formatGeneral(value)).value_or(value);
}

} // namespace

ReportBasket::ReportBasket()
{
    reset();
}

AddResult ReportBasket::add(const CurrentDish& current, const QString& weightText)
{
    if (current.state == CurrentDish::State::None)
        return refuse(AddRefusal::NoDish, RefusalBox::Plain, noDishText());
    if (m_entries.size() >= kMaxDishes)
        return refuse(AddRefusal::Full, RefusalBox::Error, fullText());
    // The report reads four numbers and a weight from every entry, so a composition that can't
    // give them is refused instead of being stored half-read.
    if (current.state == CurrentDish::State::Malformed)
        return refuse(AddRefusal::Malformed, RefusalBox::Plain,
                      QStringLiteral("Рецептура загружена с ошибкой, добавить её в отчет "
                                     "нельзя!"));
    const Dish& dish = current.dish;
    const auto weight = ParseAmount(weightText);
    if (!weight)
        return refuse(AddRefusal::WeightUnreadable, RefusalBox::Plain, weightRefusalText());
    // As on the label, a box holding the dish's own yield means factor 1 even when that yield
    // reads as zero; any other weight over a zero yield has no factor.
    const bool ownYield = weightText == dish.yield;
    if (dish.yieldAmount == 0 && !ownYield)
        return refuse(AddRefusal::ZeroYield, RefusalBox::Plain,
                      QStringLiteral("Выход рецептуры равен нулю: пересчитать её на указанный "
                                     "выход нельзя!"));

    // Multiplied first, then divided, as the figures have always been scaled.
    bool overflow = false;
    auto scaled = [&](double figure) {
        const double value = dish.yieldAmount == 0 ? figure : figure * *weight / dish.yieldAmount;
        // Out of range of a double: storing it would print "inf" in the report.
        overflow = overflow || !std::isfinite(value);
        return fifteenDigits(value);
    };
    BasketEntry entry;
    entry.name = dish.name;
    entry.yield = weightText;
    entry.protein = scaled(dish.nutrients.protein);
    entry.fat = scaled(dish.nutrients.fat);
    entry.carbs38 = scaled(dish.nutrients.carbs38);
    entry.carbs41 = scaled(dish.nutrients.carbs41);
    if (overflow)
        return refuse(AddRefusal::WeightUnreadable, RefusalBox::Plain, weightRefusalText());
    entry.kcal =
        roundedKcal(energyKcal(Nutrients{entry.protein, entry.fat, entry.carbs38, entry.carbs41}));

    m_entries.append(entry);
    m_caption = QStringLiteral("Добавить (") + QString::number(upperBound()) + u')';

    AddResult result;
    result.caption = m_caption;
    return result;
}

QString ReportBasket::clear()
{
    m_entries.clear();
    m_caption = QStringLiteral("Добавить");
    return m_caption;
}

void ReportBasket::reset()
{
    m_entries.clear();
    m_caption = QStringLiteral("&Добавить");
}

BasketEntry ReportBasket::entry(int i) const
{
    if (i < 1 || i > m_entries.size())
        return BasketEntry();
    return m_entries[i - 1];
}
