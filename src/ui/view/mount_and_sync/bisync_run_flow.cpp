#include "ui/view/mount_and_sync/bisync_run_flow.h"

#include "core/controller/jobs/bisync_check.h"
#include "core/l10n/app_localizations.h"
#include "ui/util/mnemonic.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/message_dialog.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/progress_circle.h"
#include "ui/view/mount_and_sync/sync_job_run_dlg.h"
#include "ui/view/theme_notifier.h"

#include <QDesktopServices>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

const QString kResyncDocs = QStringLiteral("https://rclone.org/bisync/#resync");

QCoro::Task<> askResync(QPointer<QWidget> context, Job job, QStringList messages)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(15);
    PlainLabel* message = messageLabel(resyncQuestionText(messages));
    message->setObjectName(QStringLiteral("resyncQuestionText"));
    column->addWidget(message);
    auto* link = new QPushButton(asWritten(l.whatIsResyncOption()));
    link->setObjectName(QStringLiteral("resyncDocsLink"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    QFont font = link->font();
    font.setUnderline(true);
    link->setFont(font);
    link->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 0; }")
                            .arg(currentTheme().primary.name()));
    QObject::connect(link, &QPushButton::clicked, link, [] { QDesktopServices::openUrl(QUrl(kResyncDocs)); });
    column->addWidget(link, 0, Qt::AlignLeft);
    ModalDialog* question = openChoiceDialog(context, l.confirmRun(), body,
                                             {{l.cancel(), QStringLiteral("cancelButton")},
                                              {l.runWithoutResync(), QStringLiteral("runWithoutResyncButton")},
                                              {l.runWithResync(), QStringLiteral("runWithResyncButton")}},
                                             QStringLiteral("resyncQuestion"));
    const QString answer = (co_await awaitResult(question)).toString();
    if (!context)
        co_return;
    if (answer == QStringLiteral("runWithoutResyncButton"))
        runSyncAndShowDialog(context, job, {}, false);
    else if (answer == QStringLiteral("runWithResyncButton"))
        runSyncAndShowDialog(context, job, {}, true);
}

QCoro::Task<> askForce(QPointer<QWidget> context, Job job, QStringList messages, qint64 deletes)
{
    const AppLocalizations& l = AppLocalizations::of();
    QString text = l.bisyncSafetyAbort(messages.join(QStringLiteral("\n")));
    if (deletes >= 0)
        text += QStringLiteral("\n\n") + l.bisyncFilesWouldBeDeleted(int(deletes));
    PlainLabel* message = messageLabel(text);
    message->setObjectName(QStringLiteral("forceQuestionText"));
    ModalDialog* question = openChoiceDialog(context, l.confirmRun(), message,
                                             {{l.cancel(), QStringLiteral("cancelButton")},
                                              {l.runWithDeletionsAllowed(), QStringLiteral("runForcedButton")}},
                                             QStringLiteral("forceQuestion"));
    const QString answer = (co_await awaitResult(question)).toString();
    if (context && answer == QStringLiteral("runForcedButton"))
        runSyncAndShowDialog(context, job, {}, false, true);
}

QCoro::Task<> askLockRemoval(QPointer<QWidget> context, Job job, QString lockPath, int pid)
{
    const AppLocalizations& l = AppLocalizations::of();
    PlainLabel* message = messageLabel(l.bisyncStaleLock(lockPath, pid));
    message->setObjectName(QStringLiteral("staleLockText"));
    ModalDialog* question = openChoiceDialog(
        context, l.confirmRun(), message,
        {{l.cancel(), QStringLiteral("cancelButton")}, {l.removeLockAndRun(), QStringLiteral("removeLockButton")}},
        QStringLiteral("staleLockQuestion"));
    const QString answer = (co_await awaitResult(question)).toString();
    if (!context || answer != QStringLiteral("removeLockButton"))
        co_return;
    const std::optional<QString> error = co_await BisyncCheck::removeStaleLock(job, lockPath);
    if (!context)
        co_return;
    if (error) {
        showAlertDialog(context, l.error(), l.bisyncLockNotRemoved(*error), l.ok());
        co_return;
    }
    // The file was the person's to decide on; what became of it is said with the start.
    runSyncAndShowDialog(context, job, {}, false, false, l.bisyncLockRemoved(lockPath));
}

} // namespace

ModalDialog* openChoiceDialog(QWidget* context, const QString& title, QWidget* body,
                              const QList<std::pair<QString, QString>>& buttons, const QString& objectName)
{
    QList<QWidget*> actions;
    for (const auto& [text, name] : buttons) {
        auto* button = new CustomFilledButton(text);
        button->setObjectName(name);
        const QString answer = name;
        button->setOnPressed([button, answer] { ModalDialog::closeContaining(button, answer); });
        actions.append(button);
    }
    auto* frame = new CustomDialog(CustomDialog::titleRow(title, false), body, actions);
    frame->setObjectName(objectName);
    frame->setMaximumWidth(kMessageDialogMaxWidth + 80);
    return DialogLayer::openIn(context, frame);
}

QString resyncQuestionText(const QStringList& rcloneMessages)
{
    const AppLocalizations& l = AppLocalizations::of();
    return l.bisyncRcloneAsksResync(rcloneMessages.join(QStringLiteral("\n"))) + QStringLiteral("\n\n") +
           l.resyncOverwriteWarning();
}

QCoro::Task<> runBisyncAsking(QWidget* where, Job job)
{
    QPointer<QWidget> context(where);
    // While rclone's dry run decides, a cancellable progress note; cancelled, nothing follows from it.
    struct Progress {
        QPointer<ModalDialog> dialog;
        bool cancelled = false;
    };
    auto progress = std::make_shared<Progress>();
    const std::function<bool(bool)> checking = [context, progress](bool failedBefore) {
        if (!context)
            return false;
        const AppLocalizations& l = AppLocalizations::of();
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(20);
        column->addWidget(new ProgressCircle, 0, Qt::AlignCenter);
        column->addWidget(messageLabel(failedBefore ? l.bisyncCheckingRun() : l.bisyncCheckingBeforeRun()));
        progress->dialog = openChoiceDialog(context, l.dryRun(), body, {{l.cancel(), QStringLiteral("cancelButton")}},
                                            QStringLiteral("bisyncCheckProgress"));
        progress->cancelled = !progress->dialog;
        if (progress->dialog)
            QObject::connect(progress->dialog, &ModalDialog::finished, progress->dialog,
                             [progress] { progress->cancelled = true; });
        return true;
    };
    const BisyncCheck::Decision decision = co_await BisyncCheck::decide(job, checking);
    if (!context || progress->cancelled || decision.ask == BisyncCheck::Ask::abandoned)
        co_return;
    progress->cancelled = true;
    if (progress->dialog)
        progress->dialog->close();
    const AppLocalizations& l = AppLocalizations::of();
    switch (decision.ask) {
    case BisyncCheck::Ask::run:
        runSyncAndShowDialog(context, job, {}, false);
        break;
    case BisyncCheck::Ask::resync:
        co_await askResync(context, job, decision.messages);
        break;
    case BisyncCheck::Ask::force:
        co_await askForce(context, job, decision.messages, decision.deletes);
        break;
    case BisyncCheck::Ask::staleLock:
        co_await askLockRemoval(context, job, decision.lockPath, int(decision.pid));
        break;
    case BisyncCheck::Ask::lockHeld:
        showAlertDialog(context, l.warning(), l.bisyncLockHeld(decision.lockPath, int(decision.pid)), l.ok());
        break;
    case BisyncCheck::Ask::lockUnknown:
        showAlertDialog(context, l.warning(), l.bisyncLockUnknown(decision.lockPath), l.ok());
        break;
    case BisyncCheck::Ask::failed:
        showAlertDialog(context, l.error(), QStringLiteral("Error: ") + decision.messages.join(QStringLiteral("\n\n")),
                        l.ok());
        break;
    case BisyncCheck::Ask::abandoned:
        break;
    }
}
