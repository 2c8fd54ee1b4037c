#pragma once
// The shaded fills of the bar types and the two fills of the extrapolation
// sector.

#include <QColor>
#include <QPoint>

#include <array>

#include "charts/control/ChartDC.h"

namespace km {

// The shading edge of a colour: each component taken as two thirds.
QColor ShadeEdgeColor(const QColor& color);

// The face colours of the three-dimensional types: 35 added to each
// component, at most 255; k taken off each component, at least 0.
QColor LightenColor(const QColor& color);
QColor DarkenColor(const QColor& color, int k);

// A bar darker at both sides and brightest in its middle, in a black frame.
void DrawGradientBar(const QColor& color, const ChartRect& rect, ChartDC& dc);
// A prism: the shaded front face, a top face and a right face running back
// to (x0, y0) - (x1, y1). coveredLater, when given, is a part of the front
// face that an opaque face drawn afterwards paints over: its shading is
// left out, which the row bars need to draw hundreds of prisms in time.
void DrawGradientPolygon(const QColor& color, ChartDC& dc, const ChartRect& front, int x0, int y0, int x1,
                         int y1, const ChartRect& coveredLater = ChartRect{});

using SectorQuad = std::array<QPoint, 4>;
// The fill of targets with fewer than 32 bits per pixel: a green
// diagonal-cross hatch without outline.
void DrawHatchedSector(ChartDC& dc, const SectorQuad& quad);
// A white wash at half strength over the quadrilateral, kept left of
// clipRight, above clipBottom and, unless clipTop is 0, below clipTop.
void DrawTranslucentSector(ChartDC& dc, const SectorQuad& quad, int clipRight, int clipBottom, int clipTop);

}  // namespace km
