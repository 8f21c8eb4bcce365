#pragma once

#include <QString>

#include <optional>

// An amount such as 150/50: the sum of its parts split at "/" and "\", an empty part counting
// as 0; a point reads as the decimal comma. Nothing when a part is not a number.
std::optional<double> parseAmount(const QString& amount);
