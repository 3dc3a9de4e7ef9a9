#pragma once

#include "core/text/ansi_span.h"

#include <QTextCharFormat>

// The format of a span: sets only what the span has of its own; everything else comes from the view.
QTextCharFormat ansiSpanFormat(const AnsiSpan& span);
