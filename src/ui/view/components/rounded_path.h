#pragma once

#include <QPainterPath>
#include <QRectF>

// A rectangle with its own radius at each corner (0 = square).
QPainterPath roundedPath(const QRectF& r, qreal topLeft, qreal topRight, qreal bottomRight, qreal bottomLeft);
