#pragma once

#include "Composition.h"
#include "ReportBasket.h"

// The program-wide recipe state. main owns the one instance; the calculation host writes the
// current dish (once for every composition the server sends) and the calculation window the
// basket.
struct DishState {
    CurrentDish currentDish; // the last composition received, never cleared
    ReportBasket basket;     // reset by every load of the calculation window
};
