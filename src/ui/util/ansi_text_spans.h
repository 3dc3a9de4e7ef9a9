#pragma once

#include "core/text/ansi_span.h"
#include "ui/util/text_span.h"

#include <QList>

// The spans of an AnsiParser as a rich-text view takes them: a colour the span does not have is left
// invalid, so the view's own colour applies.
TextSpans toTextSpans(const QList<AnsiSpan>& spans);
