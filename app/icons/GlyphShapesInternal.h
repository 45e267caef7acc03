#pragma once
// Shapes the tool glyphs and the symbols are built from. Angles are in degrees measured from +x
// towards +y, which points down in the icon box.
#include <initializer_list>

#include <QPainterPath>
#include <QPointF>

#include "app/icons/GlyphPaths.h"

namespace Quarvel::GlyphShapes {

/// Closed polygon through the points.
QPainterPath poly(std::initializer_list<QPointF> points);
/// Open polyline through the points.
QPainterPath open(std::initializer_list<QPointF> points);
/// Appends an open polyline as a subpath of its own.
void addOpen(QPainterPath& path, std::initializer_list<QPointF> points);
QPainterPath circle(QPointF centre, double radius);
QPainterPath ellipse(QPointF centre, double rx, double ry);
QPainterPath rect(double x, double y, double w, double h);
QPainterPath roundedRect(double x, double y, double w, double h, double radius);
/// The solid dot that marks points.
QPainterPath dot(QPointF centre);
void addDot(QPainterPath& path, QPointF centre);

/// Continues the current subpath with a line to the arc's start, then the elliptic arc
/// (x, y) = centre + (rx cos θ, ry sin θ) for θ from `from` to `to`, either way round.
void arcTo(QPainterPath& path, QPointF centre, double rx, double ry, double from, double to);
/// The same arc as a subpath of its own.
void addArc(QPainterPath& path, QPointF centre, double rx, double ry, double from, double to);
inline void addArc(QPainterPath& path, QPointF centre, double r, double from, double to) {
    addArc(path, centre, r, r, from, to);
}

/// Two barbs at `tip`, each reaching back `size` along the shaft from `from` and 0.8 · `size`
/// sideways, as an open polyline.
void addArrowHead(QPainterPath& path, QPointF tip, QPointF from, double size);

/// An open shaft from `from` to `tip` with its arrow head.
void addArrow(QPainterPath& path, QPointF from, QPointF tip, double size);
/// A shaft with a head at both ends.
void addDoubleArrow(QPainterPath& path, QPointF a, QPointF b, double size);

/// A curly brace from y 2 to y 18 whose point is at x − 2·s; s = 1 opens, s = −1 closes.
void addBrace(QPainterPath& path, double x, double s);

/// The area a stroke-layer line covers, for cutting a gap into a filled shape.
QPainterPath outlined(const QPainterPath& line);

/// The same area, with its rings turned so that the solid layer's non-zero filling leaves the
/// holes that even-odd filling leaves (the results of path booleans run either way round).
QPainterPath nonZeroSafe(const QPainterPath& area);

/// The shape cut along its length into pieces `on` long with gaps `off` long, each subpath
/// starting with a piece.
QPainterPath dashed(const QPainterPath& shape, double on, double off);

/// An isometric cube whose top face is tinted when asked; its front edge is the stroke's last
/// subpath, so a following `arcTo` continues it.
void addIsoCube(GlyphPaths& paths, double x, double y, double size, bool tinted);

/// The shape outlined and half-filled.
void addFramed(GlyphPaths& paths, const QPainterPath& shape);

} // namespace Quarvel::GlyphShapes
