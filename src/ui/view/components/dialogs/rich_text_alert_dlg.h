#pragma once

#include "ui/util/text_span.h"

class ModalDialog;
class QWidget;

// The "Notice" dialog: one paragraph made of the spans in order, each with its own colours (a span
// without a colour takes the on-secondary colour). The spans' text is shown as it is, never as markup.
// Returns at once; null when the process has no window.
ModalDialog* showRichTextDialog(QWidget* context, const TextSpans& spans);
// The same dialog under another title and button text.
ModalDialog* showRichTextDialog(QWidget* context, const TextSpans& spans, const QString& title,
                                const QString& buttonText);
