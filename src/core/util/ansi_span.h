#pragma once

#include <QColor>
#include <QString>
#include <QTextCharFormat>

#include <optional>

// One run of text in one pair of colours. An absent foreground is the view's own text colour (so
// uncoloured text stays readable on a dark theme), an absent background is transparent. The text is
// outside text: views insert it as plain text with format(), never as HTML.
struct AnsiSpan {
    QString text;
    std::optional<QColor> foreground;
    std::optional<QColor> background;

    // Sets only what the span has of its own; everything else comes from the view.
    QTextCharFormat format() const;

    bool operator==(const AnsiSpan&) const = default;
};
