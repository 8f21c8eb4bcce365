#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The two halves of a composition payload split into fields. Internal to the recipes module.
struct CompositionFields {
    QStringList values;
    QStringList description;
    const QString& yield() const { return description[1]; }
};

// Nothing when the payload has no "<Str>" or its description half has no field 1. Anything after
// a second "<Str>" is not part of the composition.
std::optional<CompositionFields> SplitComposition(const QString& payload);
