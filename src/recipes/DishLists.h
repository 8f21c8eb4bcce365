#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Readers of the two list payloads: "$BB=" (the bases) and "$Dishes=" (the dishes of one base).
// They only read; the calculation window fills its lists and shows the boxes.

// One record of the bases payload that could not be listed (an empty record has no field 0).
struct BaseRecordFailure {
    qsizetype record = 0;      // position of the record in the payload, from 0
    qsizetype namesBefore = 0; // how many names were listed before it, so the box can be shown
                               // at the same point of the filling as the record's turn comes
    int code = 0;              // 9: index out of range
    QString description;       // "Индекс вне диапазона"
};

struct BaseList {
    QStringList names;                 // field 0 of every record that has one, in payload order
    QList<BaseRecordFailure> failures; // one per failing record, in payload order
};

// Splits the payload at "<EB>" into records and each record at "<TB>"; field 0 is the base's
// name, further fields are ignored. An empty payload gives no names and no failures.
BaseList readBases(QStringView payload);

struct DishList {
    // The payload was the marker "$NO_DISHES" (any letter case): the base has no dishes.
    bool noDishes = false;
    // Otherwise the names split at "<BL>", untrimmed, empty pieces kept; the empty payload
    // gives none (the list is emptied, enabled and the window shown all the same).
    QStringList names;
};

// Reads the dish list payload; it has no failure of its own.
DishList readDishes(QStringView payload);
