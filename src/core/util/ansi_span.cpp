#include "util/ansi_span.h"

QTextCharFormat AnsiSpan::format() const
{
    QTextCharFormat f;
    if (foreground)
        f.setForeground(*foreground);
    if (background)
        f.setBackground(*background);
    return f;
}
