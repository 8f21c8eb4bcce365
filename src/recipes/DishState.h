#pragma once

#include "ReportBasket.h"

#include <QString>

// The program-wide recipe state. main owns the one instance and hands it by reference to the
// dispatcher (the only writer of sCurDish) and to the calculation window.
struct DishState {
    QString sCurDish;        // the last composition payload as received, never cleared
    ReportBasket sRepDishes; // reset by every load of the calculation window
};
