#pragma once

#include "Spooler.h"

// The print service through the CUPS library file named (such as "libcups.so.2"), loaded on the
// first call. Without that library every call finds the service not running.
std::unique_ptr<Spooler> makeCupsSpooler(const QString& library);
