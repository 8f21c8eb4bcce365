#pragma once

#include "ReportSource.h"

#include <QFile>
#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

inline QString menGroup()
{
    return u"Мужчины Группа I (1,4), 18-29 лет (2450 ккал)"_s;
}

// A report of the given dishes for the men's group I, 18-29 years, unless need says otherwise.
inline ReportSource reportOf(QList<BasketEntry> rows, double need = 2450)
{
    return {std::move(rows), menGroup(), need};
}

inline BasketEntry borsch()
{
    return {u"Борщ"_s, u"250/10"_s, 10, 5, 20, 10.5, 204};
}

// Every dish of the reference server's sample data at its own yield, its energy rounded as the
// basket rounds it. Empty when the file cannot be read.
inline QList<BasketEntry> sampleDishes()
{
    QFile file(QStringLiteral(TAVREL_SAMPLE_DISHES));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QList<BasketEntry> rows;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u'\t');
        if (f.size() < 7)
            continue;
        const auto number = [&](int k) { return QString(f[k]).replace(u',', u'.').toDouble(); };
        const double kcal =
            std::round(number(3) * 4 + number(4) * 9 + number(5) * 3.8 + number(6) * 4.1);
        rows.append({f[1], f[2], number(3), number(4), number(5), number(6), kcal});
    }
    return rows;
}
