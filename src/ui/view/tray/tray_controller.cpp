#include "ui/view/tray/tray_controller.h"

#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/engine/quit_plan.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/program/update_checker.h"
#include "core/l10n/app_localizations.h"
#include "core/link/comm_server.h"
#include "core/log/program_log.h"
#include "core/settings/settings_registry.h"
#include "core/settings/settings_store.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/confirm_dialog.h"
#include "ui/view/tray/tray_menu.h"
#include "ui/view/window_util.h"

#include <QPointer>
#include <QTimer>

#include <exception>

namespace {
constexpr qint64 kSecondsPerDay = 86'400;
// Local time without a zone designator, as the key has always been written.
const QString kIsoLocal = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
} // namespace

TrayController::TrayController(SettingsStore& store, CommServer& server, UpdateChecker& checker, QObject* parent)
    : QObject(parent), _store(store), _server(server), _checker(checker)
{
}

TrayController& TrayController::instance()
{
    static auto* controller = [] {
        auto* c = new TrayController(SettingsStore::instance(), CommServer::instance(), UpdateChecker::instance());
        c->setLocalJobsQuery(&jobsAreRunning);
        c->setRcloneEndsWithProgramQuery([] { return EmbeddedRcloneManager::instance().endsWithProgram(); });
        c->setRcloneMountsQuery([]() -> QCoro::Task<QList<MountPoint>> {
            const std::optional<QList<MountPoint>> mounts = co_await EmbeddedRcloneManager::instance().mounts();
            co_return mounts.value_or(QList<MountPoint>());
        });
        c->setUnmountAction([]() { return EmbeddedRcloneManager::instance().unmountAll(); });
        return c;
    }();
    return *controller;
}

void TrayController::setDelays(std::chrono::milliseconds updateCheck, std::chrono::milliseconds trayListener)
{
    _updateCheckDelay = updateCheck;
    _trayListenerDelay = trayListener;
}

void TrayController::startDelayedActions()
{
    if (_delayedStarted)
        return;
    _delayedStarted = true;
    QTimer::singleShot(_updateCheckDelay, this, [this] { checkForMonthlyUpdate(); });
    QTimer::singleShot(_trayListenerDelay, this, &TrayController::attachTrayListener);
}

void TrayController::attachTrayListener()
{
    TrayMenu& tray = TrayMenu::instance();
    tray.setListening(true);
    connect(&tray, &TrayMenu::menuItemClicked, this, &TrayController::onTrayMenuItemClick, Qt::UniqueConnection);
}

void TrayController::detachTrayListener()
{
    TrayMenu& tray = TrayMenu::instance();
    tray.setListening(false);
    disconnect(&tray, &TrayMenu::menuItemClicked, this, &TrayController::onTrayMenuItemClick);
}

void TrayController::onTrayMenuItemClick(const QString& key)
{
    if (key == QLatin1String(TrayMenu::kShowWindow))
        showAllWindow();
    else if (key == QLatin1String(TrayMenu::kExitApp))
        processMainAppQuit();
}

QCoro::Task<bool> TrayController::anyWindowHasJobs(const QList<int>& windows)
{
    for (int id : windows) {
        try {
            const QString answer = co_await _server.sendMessageAndReceiveResponse(id);
            if (answer == QLatin1String("yes"))
                co_return true;
        } catch (const std::exception& e) {
            appLogError(QString::fromUtf8(e.what()));
        }
    }
    co_return false;
}

QCoro::Task<bool> TrayController::processMainAppQuit()
{
    // A second Exit while the first one asks would quit behind the user's back.
    if (_quitting)
        co_return false;
    _quitting = true;
    QPointer<TrayController> self(this);
    bool quit = false;
    try {
        const bool wanted = AppSettings::killRcloneWithApp.read(_store);
        QuitPlan plan;
        // The setting unticked after rclone started: rclone ends with the program all the same, and
        // the question says so.
        plan.endsAnyway = !wanted && _rcloneEndsWithProgram && _rcloneEndsWithProgram();
        plan.endsRclone = endsRclone();
        if (plan.endsRclone && _rcloneMounts)
            plan.mounts = co_await _rcloneMounts();
        if (!self)
            co_return false;
        const QList<int> windows = _server.getClients();
        plan.jobsRunning = _localJobs && _localJobs();
        if (!plan.jobsRunning)
            plan.jobsRunning = co_await anyWindowHasJobs(windows);
        if (!self)
            co_return false;
        bool confirmed = true;
        const QString question = plan.question();
        if (!question.isEmpty())
            confirmed = co_await showConfirmDialog(question);
        if (self && confirmed && !plan.mountsToUnmount().isEmpty() && _unmount) {
            // Before anything ends: a mount that stays keeps its rclone, and the program with it.
            const UnmountFailures failures = co_await _unmount();
            if (self && !failures.isEmpty()) {
                const AppLocalizations& l = AppLocalizations::of();
                showAlertDialog(nullptr, l.error(), unmountFailuresText(failures), l.ok());
                confirmed = false;
            }
        }
        if (self && confirmed) {
            _server.broadcastMessage(QStringLiteral("terminate"));
            quit = true;
            if (_quit)
                co_await _quit(plan.endsRclone);
            else
                co_await closeAppAndKillRclone(plan.endsRclone);
        }
    } catch (const std::exception& e) {
        // The program keeps running; Exit can be chosen again.
        appLogDebug(QStringLiteral("Quit abandoned: %1").arg(QString::fromUtf8(e.what())));
        quit = false;
    }
    if (self)
        _quitting = false;
    co_return quit;
}

bool TrayController::endsRclone() const
{
    const bool wanted = AppSettings::killRcloneWithApp.read(_store);
    return wanted || (_rcloneEndsWithProgram && _rcloneEndsWithProgram());
}

QCoro::Task<> TrayController::quitWithoutAsking()
{
    // Asked to end by the system (a logout, `kill`): nobody is there to answer a question, and a quit
    // already asking would wait for an answer that never comes. It ends as that quit would have.
    if (_endingWithoutAsking)
        co_return;
    _endingWithoutAsking = true;
    _quitting = true;
    appLogInfo(QStringLiteral("Asked by the system to end: quitting"));
    _server.broadcastMessage(QStringLiteral("terminate"));
    const bool kill = endsRclone();
    if (_quit)
        co_await _quit(kill);
    else
        co_await closeAppAndKillRclone(kill);
}

QCoro::Task<bool> TrayController::checkForMonthlyUpdate(QDateTime now)
{
    if (_updateChecked)
        co_return false;
    _updateChecked = true;
    _lastUpdateCheck.reset();
    if (const auto text = AppSettings::lastUpdateCheck.stored(_store)) {
        const QDateTime last = QDateTime::fromString(*text, Qt::ISODateWithMs);
        if (last.isValid())
            _lastUpdateCheck = last;
        else
            appLogError(
                QStringLiteral("Failed to parse last update check date: not an ISO 8601 date and time: %1").arg(*text));
    }
    if (_lastUpdateCheck && _lastUpdateCheck->secsTo(now) / kSecondsPerDay < kUpdateCheckDays)
        co_return false;

    // No feed address: there is nothing to check, and nothing to tell the user unasked.
    if (_checker.feedURL().isEmpty())
        co_return false;
    QPointer<TrayController> self(this);
    const UpdateCheckResult result = co_await _checker.checkForUpdates(true);
    if (!self)
        co_return true;
    // A failed request leaves the date alone, so the next start asks again.
    if (result.outcome == UpdateCheckResult::Outcome::upToDate ||
        result.outcome == UpdateCheckResult::Outcome::updateAvailable)
        AppSettings::lastUpdateCheck.write(_store, now.toLocalTime().toString(kIsoLocal));
    co_return true;
}
