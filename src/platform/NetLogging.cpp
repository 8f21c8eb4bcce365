/*
 * Defines the network log category; without a rule, warnings and above pass.
 */
#include "NetLogging.h"

Q_LOGGING_CATEGORY(lcNet, "tavrel.net", QtWarningMsg)
