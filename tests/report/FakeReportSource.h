/*
 * Answers the report's questions about a basket and its group from values a test assigns directly,
 * with dishes numbered from 1. The getters that take an index ask has() before they touch dish(),
 * so an index outside the list gives blanks or zeros instead of a failed access.
 */
#pragma once

#include "ReportSource.h"

#include <QList>

struct FakeDish {
    QString name;
    QString out;
    double protein = 0;
    double fat = 0;
    double carb1 = 0;
    double carb2 = 0;
    double kkal = 0;
};

// A basket and group held as plain values; an empty dish list is the empty basket's one slot.
class FakeReportSource final : public ReportSource {
public:
    QList<FakeDish> dishes;
    QString group = QStringLiteral("Мужчины Группа I (1,4), 18-29 лет (2450 ккал)");
    double need = 2450;

    // An empty basket still has bound 1; slot 1 then fails has() and reads as an empty name, yield
    // "0" and zero figures.
    int upperBound() override { return dishes.isEmpty() ? 1 : int(dishes.size()); }
    bool isEmpty() override { return dishes.isEmpty(); }
    QString GetRepName(int i) override { return has(i) ? dish(i).name : QString(); }
    QString GetRepOut(int i) override { return has(i) ? dish(i).out : QStringLiteral("0"); }
    double GetRepProtein(int i) override { return has(i) ? dish(i).protein : 0; }
    double GetRepFat(int i) override { return has(i) ? dish(i).fat : 0; }
    double GetRepCarb1(int i) override { return has(i) ? dish(i).carb1 : 0; }
    double GetRepCarb2(int i) override { return has(i) ? dish(i).carb2 : 0; }
    double GetRepKkal(int i) override { return has(i) ? dish(i).kkal : 0; }
    QString GetFullGroup() override { return group; }
    double GetFizEnergy() override { return need; }

private:
    bool has(int i) const { return i >= 1 && i <= dishes.size(); }
    // Does no range check of its own: i must have passed has(), and 1 maps to dishes[0].
    const FakeDish& dish(int i) const { return dishes[i - 1]; }
};
