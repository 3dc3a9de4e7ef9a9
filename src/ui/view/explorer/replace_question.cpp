#include "ui/view/explorer/replace_question.h"

#include "core/controller/files/drop_decision.h"
#include "core/controller/files/file_operation.h"
#include "core/l10n/app_localizations.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/message_dialog.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// More names would make the question taller than the window.
constexpr qsizetype kTakenNamesShown = 10;

enum class TakenAnswer { replace, skip, cancel };

QString takenText(const QList<FileItem>& taken, const FileItem& folder)
{
    const AppLocalizations& l = AppLocalizations::of();
    QStringList lines;
    for (qsizetype i = 0; i < taken.size() && i < kTakenNamesShown; ++i)
        lines.append(FileOperation::landingName(taken[i]));
    if (taken.size() > kTakenNamesShown)
        lines.append(l.andMoreItems(int(taken.size() - kTakenNamesShown)));
    return l.itemsAlreadyExistIn(int(taken.size()), DropDecision::targetLabel(folder)) + u"\n\n"_s + lines.join(u'\n');
}

CustomFilledButton* answerButton(const QString& text, const QString& name)
{
    auto* button = new CustomFilledButton(text);
    button->setObjectName(name);
    button->setOnPressed([button, name] { ModalDialog::closeContaining(button, name); });
    return button;
}

QCoro::Task<TakenAnswer> askAboutTaken(QWidget* context, QList<FileItem> taken, FileItem folder)
{
    const AppLocalizations& l = AppLocalizations::of();
    const QString replace = QStringLiteral("replaceButton");
    const QString skip = QStringLiteral("skipButton");
    auto* frame = new CustomDialog(CustomDialog::titleRow(l.replaceExistingTitle(), false),
                                   messageLabel(takenText(taken, folder)),
                                   {answerButton(l.cancel(), QStringLiteral("cancelButton")),
                                    answerButton(l.skipItems(), skip), answerButton(l.replaceItems(), replace)});
    frame->setObjectName(QStringLiteral("replaceExistingDialog"));
    frame->setMaximumWidth(kMessageDialogMaxWidth + 80);
    const QString answer = (co_await awaitResult(DialogLayer::openIn(context, frame))).toString();
    if (answer == replace)
        co_return TakenAnswer::replace;
    co_return answer == skip ? TakenAnswer::skip : TakenAnswer::cancel;
}

} // namespace

QCoro::Task<QList<FileItem>> ReplaceQuestion::keepWanted(QWidget* context, QList<FileItem> items, FileItem folder,
                                                         bool move)
{
    QPointer<QWidget> guard(context);
    const QList<FileItem> taken = co_await FileOperation::takenItems(items, folder, move);
    if (taken.isEmpty())
        co_return items;
    // Nobody is left to ask: putting nothing loses nothing.
    if (context && !guard)
        co_return QList<FileItem>();
    const TakenAnswer answer = co_await askAboutTaken(guard, taken, folder);
    if (answer == TakenAnswer::cancel)
        co_return QList<FileItem>();
    if (answer == TakenAnswer::skip) {
        const auto isTaken = [&taken](const FileItem& item) {
            return std::any_of(taken.begin(), taken.end(), [&item](const FileItem& t) {
                return t.remote() == item.remote() && t.path() == item.path();
            });
        };
        items.removeIf(isTaken);
    }
    co_return items;
}
