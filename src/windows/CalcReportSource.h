#pragma once

#include "ReportSource.h"

class CalculationWindow;

// What the report is drawn from, read from the calculation window at this moment: the dishes of
// its basket, its chosen population group and that group's daily need.
ReportSource reportSource(CalculationWindow& window);
