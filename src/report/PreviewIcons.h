#pragma once

#include <QIcon>

// The preview's own pictures, drawn rather than loaded: the printer on the print button and the
// window's icon, a page with lines of text.
QIcon printerIcon();
QIcon previewIcon();
