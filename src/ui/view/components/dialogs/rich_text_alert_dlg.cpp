#include "ui/view/components/dialogs/rich_text_alert_dlg.h"

#include "core/l10n/app_localizations.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/message_dialog.h"
#include "ui/view/theme_notifier.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {
constexpr int kTextWidth = 560;
constexpr int kMaxTextHeight = 520;

QTextEdit* spanView(const TextSpans& spans)
{
    auto* view = new QTextEdit;
    view->setObjectName(QStringLiteral("richTextMessage"));
    view->setReadOnly(true);
    view->setAcceptRichText(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->viewport()->setAutoFillBackground(false);
    view->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    const AppTheme& theme = currentTheme();
    view->setFont(theme.font(theme.textTheme.bodyMedium));
    QTextCursor cursor(view->document());
    for (const TextSpan& span : spans) {
        QTextCharFormat format;
        format.setForeground(span.foreground.isValid() ? span.foreground : theme.onSecondary);
        if (span.background.isValid() && span.background.alpha() > 0)
            format.setBackground(span.background);
        cursor.insertText(span.text, format); // text, never markup
    }
    view->document()->setTextWidth(kTextWidth);
    const int height = qMin(kMaxTextHeight, qCeil(view->document()->size().height()) + 4);
    view->setFixedSize(kTextWidth, height);
    return view;
}
} // namespace

ModalDialog* showRichTextDialog(QWidget* context, const TextSpans& spans)
{
    const AppLocalizations& l = AppLocalizations::of();
    return showRichTextDialog(context, spans, l.notice(), l.ok());
}

ModalDialog* showRichTextDialog(QWidget* context, const TextSpans& spans, const QString& title,
                                const QString& buttonText)
{
    return DialogLayer::openIn(context, messageDialog(title, spanView(spans), buttonText));
}
