#pragma once

#include "core/base/argb.h"

#include <QString>

#include <optional>

// One run of text in one pair of colours. An absent foreground is the view's own text colour (so
// uncoloured text stays readable on a dark theme), an absent background is transparent. The text is
// outside text: views insert it as plain text, never as HTML.
struct AnsiSpan {
    QString text;
    std::optional<Argb> foreground;
    std::optional<Argb> background;

    bool operator==(const AnsiSpan&) const = default;
};
