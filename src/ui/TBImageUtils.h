#pragma once

#include <QImage>

// A new image: the input turned counter-clockwise by the given degrees. A
// multiple of 360 gives the input itself. Quarter turns swap width and
// height, half turns keep them, other angles get a square canvas of the
// larger side plus 20 (and a line in the log: only quarter turns are meant).
QImage imageRotated(const QImage &image, qreal degrees);

// A new image of the same size, clipped to a rounded rectangle of corner
// radius 10 (the corners become transparent); a null image gives null.
QImage roundCorners(const QImage &image);
