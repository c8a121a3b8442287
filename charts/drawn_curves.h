// Long polylines in full-detail SVG and PDF pictures (charts/pictures.cpp),
// written faster than the vector engines write a polyline of every point: an
// SVG's points are formatted on the worker threads and put into the drawing
// in place of a stand-in the engine draws, a PDF's are given to the engine on
// a grid of 1/8 of a pixel, where its numbers are short and it compresses
// fewer bytes (0.03 mm at 96 dots per inch, a tenth of the thinnest pen).
// The series draw their long polylines through here; outside such a picture,
// or for a short polyline, nothing is taken and the caller draws.
#pragma once

#include <QPointF>
#include <QVector>

class QCPPainter;

namespace pictures {

// True when the polyline was drawn here (the painter's pen, as drawPolyline
// would draw it); false: the caller draws it.
bool drawLongPolyline(QCPPainter* painter, const QPointF* points, int count);

}  // namespace pictures
