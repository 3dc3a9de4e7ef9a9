#include "ui/view/mount_and_sync/sync_dry_run_dlg.h"

#include "core/controller/jobs/location_resolver.h"
#include "core/controller/jobs/sync_job_runner.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/text/ansi_parser.h"
#include "ui/util/ansi_text_spans.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/message_dialog.h"
#include "ui/view/components/dialogs/rich_text_alert_dlg.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/progress_circle.h"
#include "ui/view/connection/body_scroll_area.h"
#include "ui/view/theme_notifier.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kResultWidth = 520;
constexpr int kResultMaxHeight = 420;
const QColor kLinkBlue = QColor::fromRgb(0x21, 0x96, 0xF3);

// One dry run's state, shared by its steps and the Cancel button.
struct DryRunState {
    QPointer<QWidget> context; // the caller's view; may go away while rclone works
    QPointer<QWidget> window;  // its window, where the dialogs go then
    bool aborted = false;
    QPointer<ModalDialog> progress;
    QList<SyncDryRun::Result> results;
    QList<SyncDryRun::Setup> setups;

    QWidget* where() const { return context ? context.data() : window.data(); }
    void closeProgress()
    {
        if (progress)
            progress->close();
    }
};

ModalDialog* openProgressDialog(const std::shared_ptr<DryRunState>& state, const Job& job)
{
    const AppLocalizations& l = AppLocalizations::of();
    const bool bisync = job.type.valueOr(Job::kTypeSync) == Job::kTypeBisync;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(new ProgressCircle, 0, Qt::AlignHCenter);
    auto* wait = messageLabel(l.runningSyncJobPleaseWait());
    wait->setObjectName(QStringLiteral("dryRunWaitText"));
    column->addWidget(wait, 0, Qt::AlignHCenter);
    auto* cancel = new CustomFilledButton(l.cancel());
    cancel->setObjectName(QStringLiteral("cancelButton"));
    std::weak_ptr<DryRunState> weak = state;
    cancel->setOnPressed([weak] {
        if (const auto s = weak.lock()) {
            s->aborted = true;
            s->closeProgress();
        }
    });
    auto* frame = new CustomDialog(
        CustomDialog::titleRow(l.dryRun() + QStringLiteral(" - ") + (bisync ? l.bisyncJob() : l.syncJob()), false),
        body, {cancel});
    frame->setObjectName(QStringLiteral("dryRunProgress"));
    frame->setMaximumWidth(kMessageDialogMaxWidth);
    ModalDialogOptions options;
    options.dismissOnBarrier = false;
    options.dismissOnEscape = false; // only Cancel ends a dry run
    return DialogLayer::openIn(state->where(), frame, options);
}

// Ends the dry run with a log or an error text, shown once the progress dialog has gone.
void fail(const std::shared_ptr<DryRunState>& state, const QList<AnsiSpan>& spans)
{
    state->aborted = true;
    state->closeProgress();
    QPointer<QWidget> context = state->context;
    QPointer<QWidget> window = state->window;
    const TextSpans text = toTextSpans(spans);
    QTimer::singleShot(0, [context, window, text] {
        QWidget* where = context ? context.data() : window.data();
        if (where)
            showRichTextDialog(where, text);
    });
}

// One destination; its setup goes to the list only while the dry run goes on.
QCoro::Task<> dryRunSingleJob(std::shared_ptr<DryRunState> state, Job job)
{
    try {
        const SyncDryRun::Setup setup = SyncDryRun::prepareSyncSetup(job);
        const API::SyncCommandReply reply = co_await SyncDryRun::dryRunOutput(setup);
        if (state->aborted)
            co_return; // cancelled meanwhile: the answer is dropped
        if (!reply.delivered) {
            // No output to read: a refused or lost request is a failure, never "0 B will be transferred".
            AnsiParser parser(currentTheme().isDark());
            parser.parse(QString());
            parser.addText(QStringLiteral("\n\n"));
            parser.addText(QStringLiteral("Error: ") + reply.error, AnsiParser::kRed);
            fail(state, parser.spans());
            co_return;
        }
        const QString& output = reply.output;
        appLogDebug(output);
        const SyncDryRun::Result result = SyncDryRun::collectDryRunResult(output.trimmed(), currentTheme().isDark());
        if (result.error) {
            fail(state, result.spans);
            co_return;
        }
        state->results.append(result);
        state->setups.append(setup);
    } catch (const std::exception& e) {
        if (state->aborted)
            co_return;
        AnsiParser parser(currentTheme().isDark());
        parser.parse(QString());
        parser.addText(QStringLiteral("\n\n"));
        parser.addText(QStringLiteral("Error: ") + QString::fromUtf8(e.what()), AnsiParser::kRed);
        fail(state, parser.spans());
    }
}

QWidget* resultBlock(QWidget* context, const SyncDryRun::Result& result, const SyncDryRun::Setup& setup)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("dryRunBlock"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const AppTheme& theme = currentTheme();
    for (const QString& line : SyncDryRun::blockLines(result, setup)) {
        auto* label = new PlainLabel(line);
        label->setObjectName(QStringLiteral("dryRunLine"));
        label->setWordWrap(true);
        label->setLook(theme.onSecondary, theme.textTheme.bodyMedium);
        column->addWidget(label);
    }
    column->addSpacing(5);
    auto* link = new QPushButton(QStringLiteral("> ") + l.seeDetails());
    link->setObjectName(QStringLiteral("seeDetailsLink"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    QFont font = theme.font(theme.textTheme.bodyMedium);
    font.setUnderline(true);
    link->setFont(font);
    link->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 0; }").arg(kLinkBlue.name()));
    const QStringList lines = result.logDetails;
    QPointer<QWidget> where = context;
    QObject::connect(link, &QPushButton::clicked, link,
                     [where, link, lines] { showDryRunDetails(where ? where.data() : link->window(), lines); });
    column->addWidget(link, 0, Qt::AlignLeft);
    return block;
}

} // namespace

QCoro::Task<> dryRunSync(QWidget* context, std::optional<Job> job, QList<Job> childJobs)
{
    if (!job)
        co_return;
    if (const std::optional<QString> overlap = SyncJobRunner::overlappingDestination(job, childJobs)) {
        // Harmless as a dry run, but its figures would describe a sync that must never run.
        const AppLocalizations& l = AppLocalizations::of();
        if (QWidget* where = context ? context : DialogLayer::defaultHost())
            showAlertDialog(where, l.error(), l.sourceAndDestinationOverlap(*overlap), l.close());
        co_return;
    }
    auto state = std::make_shared<DryRunState>();
    state->context = context;
    state->window = context ? context->window() : DialogLayer::defaultHost();
    state->progress = openProgressDialog(state, *job);

    // Folders named two ways (a local-type remote, an alias) are asked of rclone while the progress shows.
    const std::optional<QString> overlap = co_await LocationResolver::overlappingDestination(*job, childJobs);
    if (state->aborted)
        co_return;
    if (overlap) {
        state->aborted = true;
        state->closeProgress();
        const AppLocalizations& l = AppLocalizations::of();
        if (QWidget* where = state->where())
            showAlertDialog(where, l.error(), l.sourceAndDestinationOverlap(*overlap), l.close());
        co_return;
    }

    co_await dryRunSingleJob(state, *job);
    for (const Job& child : std::as_const(childJobs)) {
        if (state->aborted)
            break;
        co_await dryRunSingleJob(state, child);
    }
    if (state->aborted)
        co_return; // whoever set the flag has closed the progress dialog
    state->closeProgress();
    if (QWidget* where = state->where())
        showDryRunResultDialog(where, state->results, state->setups);
}

ModalDialog* showDryRunResultDialog(QWidget* context, const QList<SyncDryRun::Result>& results,
                                    const QList<SyncDryRun::Setup>& setups)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* blocks = new QWidget;
    auto* column = new QVBoxLayout(blocks);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(20);
    for (qsizetype i = 0; i < results.size() && i < setups.size(); ++i)
        column->addWidget(resultBlock(context, results[i], setups[i]));
    column->addStretch(1);
    QScrollArea* scroll = bodyScrollArea(blocks, QStringLiteral("dryRunResults"));
    scroll->setFixedWidth(kResultWidth);
    scroll->setMaximumHeight(qMin(kResultMaxHeight, blocks->sizeHint().height() + 4));
    scroll->setMinimumHeight(qMin(kResultMaxHeight, blocks->sizeHint().height() + 4));
    CustomDialog* frame = messageDialog(l.dryRun(), scroll, l.ok());
    frame->setObjectName(QStringLiteral("dryRunResult"));
    return DialogLayer::openIn(context, frame);
}

ModalDialog* showDryRunDetails(QWidget* context, const QStringList& lines)
{
    const AppLocalizations& l = AppLocalizations::of();
    AnsiParser parser(currentTheme().isDark());
    for (const QString& line : lines) {
        parser.parse(line);
        parser.addText(QStringLiteral("\n"));
    }
    return showRichTextDialog(context, toTextSpans(parser.spans()), l.details(), l.close());
}
