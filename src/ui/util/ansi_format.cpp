#include "ui/util/ansi_format.h"

#include <QColor>

QTextCharFormat ansiSpanFormat(const AnsiSpan& span)
{
    QTextCharFormat f;
    if (span.foreground)
        f.setForeground(QColor::fromRgba(*span.foreground));
    if (span.background)
        f.setBackground(QColor::fromRgba(*span.background));
    return f;
}
