#pragma once

#include <QtGlobal>

// A colour as 0xAARRGGBB. Core keeps colours as values only; the interface paints them
// (QColor::fromRgba takes this value as it is).
using Argb = quint32;
