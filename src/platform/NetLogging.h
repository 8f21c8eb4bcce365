#pragma once

#include <QLoggingCategory>

// The network layer's trace (connection attempts, arrivals, framing, dispatch): off by default,
// enabled with QT_LOGGING_RULES="tavrel.net.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcNet)
