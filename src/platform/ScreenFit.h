#pragma once

class QWidget;

// Keeps a top-level window, whenever it opens, within the available area of its screen: never
// larger than that area, frame included, and never off it. Before the window manager has framed
// it the frame is estimated; once the real frame is known it is fitted again, once.
void keepWithinScreen(QWidget* window);
