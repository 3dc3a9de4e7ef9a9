#pragma once

#include <QColor>
#include <QList>
#include <QString>

// One run of a rich-text view: its text is shown as it is (never read as markup). An invalid colour means
// the run has no colour of its own and takes the view's text colour or background.
struct TextSpan {
    QString text;
    QColor foreground;
    QColor background;

    bool operator==(const TextSpan&) const = default;
};

using TextSpans = QList<TextSpan>;
