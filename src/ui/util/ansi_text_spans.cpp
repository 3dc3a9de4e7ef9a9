#include "ui/util/ansi_text_spans.h"

namespace {
QColor colour(const std::optional<Argb>& argb)
{
    return argb ? QColor::fromRgba(*argb) : QColor();
}
} // namespace

TextSpans toTextSpans(const QList<AnsiSpan>& spans)
{
    TextSpans out;
    out.reserve(spans.size());
    for (const AnsiSpan& s : spans)
        out.append(TextSpan{s.text, colour(s.foreground), colour(s.background)});
    return out;
}
