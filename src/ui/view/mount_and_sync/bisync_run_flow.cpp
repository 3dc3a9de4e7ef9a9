#include "ui/view/mount_and_sync/bisync_run_flow.h"

#include "core/controller/jobs/bisync_check.h"
#include "core/controller/jobs/sync_job_runner.h"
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

QCoro::Task<> offerLockRemoval(QPointer<QWidget> context, Job job, QString lockPath)
{
    const AppLocalizations& l = AppLocalizations::of();
    const BisyncCheck::Lock lock = co_await BisyncCheck::inspectLock(lockPath);
    if (!context)
        co_return;
    const int pid = int(lock.pid.value_or(0));
    switch (lock.state) {
    case BisyncCheck::LockState::gone:
        runSyncAndShowDialog(context, job, {}, false);
        co_return;
    case BisyncCheck::LockState::held:
        showAlertDialog(context, l.warning(), l.bisyncLockHeld(lockPath, pid), l.ok());
        co_return;
    case BisyncCheck::LockState::unknown:
        showAlertDialog(context, l.warning(), l.bisyncLockUnknown(lockPath), l.ok());
        co_return;
    case BisyncCheck::LockState::stale:
        break;
    }
    PlainLabel* message = messageLabel(l.bisyncStaleLock(lockPath, pid));
    message->setObjectName(QStringLiteral("staleLockText"));
    ModalDialog* question = openChoiceDialog(
        context, l.confirmRun(), message,
        {{l.cancel(), QStringLiteral("cancelButton")}, {l.removeLockAndRun(), QStringLiteral("removeLockButton")}},
        QStringLiteral("staleLockQuestion"));
    const QString answer = (co_await awaitResult(question)).toString();
    if (!context || answer != QStringLiteral("removeLockButton"))
        co_return;
    const std::optional<QString> error = co_await BisyncCheck::removeLock(lockPath);
    if (!context)
        co_return;
    if (error) {
        showAlertDialog(context, l.error(), l.bisyncLockNotRemoved(*error), l.ok());
        co_return;
    }
    SyncJobRunner::forgetLock(job.id.valueOr(-1));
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
    const BisyncCheck::Start start = co_await BisyncCheck::beforeRun(job);
    if (!context)
        co_return;
    if (start.step == BisyncCheck::Step::run) {
        runSyncAndShowDialog(context, job, {}, false);
        co_return;
    }
    if (start.step == BisyncCheck::Step::lock) {
        co_await offerLockRemoval(context, job, start.lockPath);
        co_return;
    }
    // A resync in the wrong place brings back deleted files and overwrites one side's edits: rclone is
    // asked, by a dry run, what it would do now.
    const AppLocalizations& l = AppLocalizations::of();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(new ProgressCircle, 0, Qt::AlignCenter);
    const bool failedBefore = start.failedBefore;
    column->addWidget(messageLabel(failedBefore ? l.bisyncCheckingRun() : l.bisyncCheckingBeforeRun()));
    QPointer<ModalDialog> progress =
        openChoiceDialog(context, l.dryRun(), body, {{l.cancel(), QStringLiteral("cancelButton")}},
                         QStringLiteral("bisyncCheckProgress"));
    auto cancelled = std::make_shared<bool>(!progress);
    if (progress)
        QObject::connect(progress, &ModalDialog::finished, progress, [cancelled] { *cancelled = true; });
    const BisyncCheck::Outcome outcome = co_await BisyncCheck::check(job);
    if (!context)
        co_return;
    // Cancelled: rclone finishes its dry run, and nothing follows from it.
    if (*cancelled)
        co_return;
    *cancelled = true;
    if (progress)
        progress->close();
    switch (outcome.verdict) {
    case BisyncCheck::Verdict::ready:
        runSyncAndShowDialog(context, job, {}, false);
        break;
    case BisyncCheck::Verdict::needsResync:
        co_await askResync(context, job, outcome.messages);
        break;
    case BisyncCheck::Verdict::tooManyDeletes:
        co_await askForce(context, job, outcome.messages, outcome.deletes);
        break;
    case BisyncCheck::Verdict::failed:
        showAlertDialog(context, l.error(), QStringLiteral("Error: ") + outcome.messages.join(QStringLiteral("\n\n")),
                        l.ok());
        break;
    }
}
