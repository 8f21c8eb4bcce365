#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The recipe data the server serves, read once at start from UTF-8 TSV files:
//   dishes.tsv  base, dish, yield, protein_g, fat_g, carb1_g, carb2_g   (required)
//   norms.tsv   gender, group, description, kfa, age, kcal              (optional)
// Numbers keep their text as written (decimal comma): they go out on the wire unchanged.

struct DishRow {
    QString base;
    QString name;
    QString yield;
    QString protein;
    QString fat;
    QString carb1;
    QString carb2;
};

struct NormRow {
    QString gender; // "М" or "Ж"
    QString group;  // may be empty
    QString description;
    QString kfa;
    QString age;
    QString kcal;
};

struct QuostenData {
    QList<QString> bases;  // in the order of their first dish in the file
    QList<DishRow> dishes; // in file order
    bool hasNorms = false; // false when there is no norms file at all
    QList<NormRow> norms;  // in file order
};

struct DataLoad {
    std::optional<QuostenData> data;
    // When data is empty: what is wrong, as "file:line: what" (or "file: what").
    QString error;
};

inline constexpr QStringView kDishesFile = u"dishes.tsv";
inline constexpr QStringView kNormsFile = u"norms.tsv";

DataLoad loadQuostenData(const QString& dir);

// The two tables' readers over their file's bytes; path names the file in error texts. Each
// adds to data and returns what is wrong, as "path:line: what", or nothing.
std::optional<QString> readDishTable(QByteArrayView bytes, const QString& path, QuostenData& data);
std::optional<QString> readNormTable(QByteArrayView bytes, const QString& path, QuostenData& data);
