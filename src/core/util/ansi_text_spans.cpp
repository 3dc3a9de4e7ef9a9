#include "util/ansi_text_spans.h"

TextSpans toTextSpans(const QList<AnsiSpan>& spans)
{
    TextSpans out;
    out.reserve(spans.size());
    for (const AnsiSpan& s : spans)
        out.append(TextSpan{s.text, s.foreground.value_or(QColor()), s.background.value_or(QColor())});
    return out;
}
