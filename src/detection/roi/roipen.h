#pragma once

class QPainter;

// Shared by the three shapes: the painter's pen at width 3, magenta while
// the shape is selected. The pen stays set on the painter.
void applyRoiPen(QPainter *painter, bool selected);
