#include "core/settings/settings_registry.h"
#include "dialog_driver.h"
#include "screenshot.h"
#include "ui_test_env.h"

#include "core/base/global.h"
#include "core/controller/engine/quit_plan.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/program/update_checker.h"
#include "core/l10n/app_localizations.h"
#include "core/link/comm_message_framer.h"
#include "core/link/comm_server.h"
#include "core/log/program_log.h"
#include "core/settings/settings_store.h"
#include "fake_rc_server.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/tray/tray_controller.h"
#include "ui/view/tray/tray_menu.h"
#include "ui/view/vantyx.h"
#include "ui/view/window_util.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>

using namespace vantyx::test;
using namespace dialog_driver;
using namespace std::chrono_literals;

namespace {
const QString kKey = QStringLiteral("00112233445566778899aabbccddeeff");
const QString kWarnedKey = QStringLiteral("tray_already_warned");

// A further window as the main process sees it: authenticated, answering "has_jobs_running" as told
// (or not at all), and keeping what it was sent.
class FakeWindow : public QObject {
public:
    FakeWindow(int windowId, std::optional<QString> answer) : _answer(std::move(answer))
    {
        connect(&socket, &QTcpSocket::readyRead, this, [this] {
            for (const QString& m : framer.feed(socket.readAll())) {
                received.append(m);
                if (m == QLatin1String("has_jobs_running") && _answer)
                    socket.write(CommMessageFramer::frame(*_answer));
            }
        });
        QSignalSpy auth(&CommServer::instance(), &CommServer::clientAuthenticated);
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(Global::commPort));
        if (socket.waitForConnected(5000)) {
            socket.write(CommMessageFramer::frame(QStringLiteral("auth_key:%1:%2").arg(windowId).arg(kKey)));
            authenticated = auth.wait(5000);
            if (authenticated)
                connectionId = auth.at(0).at(0).toInt();
        }
    }
    ~FakeWindow() override
    {
        socket.abort();
        // Gone from the server before the next test counts its windows.
        (void)QTest::qWaitFor([this] { return !CommServer::instance().getClients().contains(connectionId); }, 5000);
    }

    QTcpSocket socket;
    CommMessageFramer framer;
    QStringList received;
    bool authenticated = false;
    int connectionId = 0;

private:
    std::optional<QString> _answer;
};

struct Outcome {
    bool done = false;
    bool value = false;
};
QCoro::Task<> track(QCoro::Task<bool> task, Outcome& out)
{
    out.value = co_await std::move(task);
    out.done = true;
}
} // namespace

// The tray of the main window: closing hides to the tray with a one-time notice, the tray menu, the quit
// and the monthly update check.
class TestTray : public QObject {
    Q_OBJECT
    std::unique_ptr<Vantyx> window;
    SettingsStore& store = SettingsStore::instance();

    void closeWindowAsAPerson()
    {
        // The system close command of the window.
        window->close();
    }

private Q_SLOTS:
    void initTestCase()
    {
        Global::windowId = 0;
        Global::commClientAuthKey = kKey;
        window = std::make_unique<Vantyx>();
        window->resize(1280, 1000);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        await(startInterWindowLink());
        QVERIFY(CommServer::instance().isListening());
        CommServer::instance().setResponseTimeout(300ms);
    }

    void init()
    {
        store.remove(kWarnedKey);
        TrayMenu::setAvailableForTesting(true);
        window->showNormal();
        QTRY_VERIFY(window->isVisible());
    }

    void closingTheMainWindowHidesItWithANoticeOnce()
    {
        closeWindowAsAPerson();
        QTRY_VERIFY(top(window.get()));
        ModalDialog* notice = top(window.get());
        const AppLocalizations& l = AppLocalizations::of();
        QCOMPARE(titleOf(notice), l.appRunningInBackgroundTitle());
        QCOMPARE(messageOf(notice), l.runInBackgroundNotice());
        QVERIFY(messageOf(notice).contains(QStringLiteral("tray menu.")));
        QVERIFY(!notice->findChild<QToolButton*>(QStringLiteral("dialogCloseButton")));
        auto* ok = notice->findChild<CustomFilledButton*>(QStringLiteral("proceedButton"));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        saveScreenshot(window.get(), QStringLiteral("tray-notice"));
        QVERIFY(window->isVisible());
        QTest::mouseClick(ok, Qt::LeftButton);

        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(store.getBool(kWarnedKey), std::optional<bool>(true));
        QVERIFY(TrayMenu::instance().isSet());

        // The second time: no notice, the window simply goes.
        window->show();
        closeWindowAsAPerson();
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!top(window.get()));
    }

    void noNoticeWhileAFurtherWindowIsOpen()
    {
        FakeWindow further(1, QStringLiteral("no"));
        QVERIFY(further.authenticated);
        closeWindowAsAPerson();
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!top(window.get()));
        QVERIFY(!store.contains(kWarnedKey));
    }

    // Without a tray nothing would be left to quit from: closing the main window quits, asking first
    // while transfers run.
    void withoutATrayClosingQuits()
    {
        TrayMenu::setAvailableForTesting(false);
        TrayController& controller = TrayController::instance();
        std::optional<bool> quitWith;
        controller.setQuitAction([&](bool kill) -> QCoro::Task<> {
            quitWith = kill;
            co_return;
        });
        controller.setLocalJobsQuery([] { return true; });
        closeWindowAsAPerson();
        QTRY_VERIFY(top(window.get()));
        ModalDialog* question = top(window.get());
        QCOMPARE(messageOf(question), AppLocalizations::of().confirmQuitAppAndCancelAllActiveTransfers());
        QVERIFY(!store.contains(kWarnedKey));                          // no word of a tray
        QTest::mouseClick(question, Qt::LeftButton, {}, QPoint(3, 3)); // declined
        QTRY_VERIFY(!controller.isQuitting());
        QVERIFY(!top(window.get()));
        QVERIFY(!quitWith.has_value());
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMinimized());

        closeWindowAsAPerson();
        QTRY_VERIFY(top(window.get()));
        QTest::mouseClick(top(window.get())->findChild<CustomFilledButton*>(QStringLiteral("proceedButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(quitWith.has_value());
        QVERIFY(*quitWith);
        controller.setQuitAction({});
        controller.setLocalJobsQuery(&jobsAreRunning);
    }

    void trayMenuShowsWindowsAndQuits()
    {
        await(setTrayMenu(window.get()), 5s);
        TrayMenu& tray = TrayMenu::instance();
        QVERIFY(tray.menu());
        const auto actions = tray.menu()->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[0]->text(), QStringLiteral("Show Window"));
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->text(), QStringLiteral("Exit"));
        QVERIFY(!tray.icon()->icon().isNull());

        QTemporaryDir dir;
        SettingsStore local(dir.filePath(QStringLiteral("s.ini")));
        UpdateChecker checker;
        TrayController controller(local, CommServer::instance(), checker);
        std::optional<bool> quitWith;
        controller.setQuitAction([&](bool kill) -> QCoro::Task<> {
            quitWith = kill;
            co_return;
        });
        // Clicks reach the page only once it listens.
        QSignalSpy clicked(&tray, &TrayMenu::menuItemClicked);
        actions[2]->trigger();
        QCOMPARE(clicked.count(), 0);
        controller.attachTrayListener();

        FakeWindow further(2, QStringLiteral("no"));
        window->hide();
        actions[0]->trigger();
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("show_window"));
        QTRY_VERIFY(window->isVisible());
        QTRY_VERIFY(further.received.contains(QStringLiteral("show_window")));

        actions[2]->trigger();
        QTRY_VERIFY(quitWith.has_value());
        QCOMPARE(*quitWith, true);
        // Sent before the quit began, but the further window's socket may read it only a moment later.
        QTRY_VERIFY(further.received.contains(QStringLiteral("terminate")));
        controller.detachTrayListener();
        tray.setListening(false);
    }

    void quitAsksOnlyWhenJobsRun_data()
    {
        QTest::addColumn<bool>("localJobs");
        QTest::addColumn<QStringList>("answers"); // one further window each; "-" never answers
        QTest::addColumn<bool>("kill");
        QTest::addColumn<QString>("user"); // "proceed", "decline" or "" (not asked)
        QTest::addColumn<bool>("quits");
        QTest::addColumn<bool>("rcloneEndsAnyway"); // started while the setting was on
        QTest::addColumn<int>("mounts");            // of the embedded rclone
        QTest::addColumn<bool>("unmountFails");
        QTest::newRow("no jobs anywhere") << false << QStringList{QStringLiteral("no"), QStringLiteral("unknown")}
                                          << true << QString() << true << false << 0 << false;
        QTest::newRow("a silent window counts as unknown")
            << false << QStringList{QStringLiteral("-")} << true << QString() << true << false << 0 << false;
        QTest::newRow("job in a further window") << false << QStringList{QStringLiteral("no"), QStringLiteral("yes")}
                                                 << true << QStringLiteral("proceed") << true << false << 0 << false;
        QTest::newRow("transfers continue") << false << QStringList{QStringLiteral("yes")} << false
                                            << QStringLiteral("proceed") << true << false << 0 << false;
        QTest::newRow("declined") << false << QStringList{QStringLiteral("yes")} << true << QStringLiteral("decline")
                                  << false << false << 0 << false;
        QTest::newRow("setting unticked after rclone started: transfers stop")
            << false << QStringList{QStringLiteral("yes")} << false << QStringLiteral("proceed") << true << true << 0
            << false;
        QTest::newRow("job in this window")
            << true << QStringList{} << true << QStringLiteral("proceed") << true << false << 0 << false;
        QTest::newRow("mounts go with rclone: named, unmounted first")
            << false << QStringList{QStringLiteral("no")} << true << QStringLiteral("proceed") << true << false << 2
            << false;
        QTest::newRow("mounts and a job") << false << QStringList{QStringLiteral("yes")} << true
                                          << QStringLiteral("proceed") << true << false << 1 << false;
        QTest::newRow("mounts stay with a kept rclone: nothing to ask")
            << false << QStringList{} << false << QString() << true << false << 1 << false;
        QTest::newRow("setting unticked after rclone started, no jobs: told")
            << false << QStringList{} << false << QStringLiteral("proceed") << true << true << 0 << false;
        QTest::newRow("setting unticked, rclone and its mount go")
            << false << QStringList{} << false << QStringLiteral("proceed") << true << true << 1 << false;
        QTest::newRow("a mount that stays is told and stops the quit")
            << false << QStringList{QStringLiteral("no")} << true << QStringLiteral("proceed") << false << false << 1
            << true;
    }
    void quitAsksOnlyWhenJobsRun()
    {
        QFETCH(bool, localJobs);
        QFETCH(QStringList, answers);
        QFETCH(bool, kill);
        QFETCH(QString, user);
        QFETCH(bool, quits);
        QFETCH(bool, rcloneEndsAnyway);
        QFETCH(int, mounts);
        QFETCH(bool, unmountFails);

        QTemporaryDir dir;
        SettingsStore local(dir.filePath(QStringLiteral("s.ini")));
        if (!kill)
            local.setBool(AppSettings::killRcloneWithApp.key(), false);
        UpdateChecker checker;
        TrayController controller(local, CommServer::instance(), checker);
        controller.setLocalJobsQuery([localJobs] { return localJobs; });
        controller.setRcloneEndsWithProgramQuery([rcloneEndsAnyway] { return rcloneEndsAnyway; });
        std::optional<bool> quitWith;
        controller.setQuitAction([&](bool k) -> QCoro::Task<> {
            quitWith = k;
            co_return;
        });
        QuitPlan plan;
        plan.endsRclone = kill || rcloneEndsAnyway;
        plan.endsAnyway = rcloneEndsAnyway;
        plan.jobsRunning = localJobs || answers.contains(QStringLiteral("yes"));
        for (int i = 0; i < mounts; ++i)
            plan.mounts.append({QStringLiteral("alias:photos/%1").arg(i), QStringLiteral("/home/me/photos%1").arg(i)});
        // Copies: co_return of a captured list would move it out.
        controller.setRcloneMountsQuery([&plan]() -> QCoro::Task<QList<MountPoint>> {
            QList<MountPoint> listed = plan.mounts;
            co_return listed;
        });
        TrayController::UnmountFailures failures;
        if (unmountFails)
            failures.append({plan.mounts.value(0), QStringLiteral("Device or resource busy")});
        bool unmountedBeforeTheEnd = false;
        int unmounts = 0;
        controller.setUnmountAction([&]() -> QCoro::Task<TrayController::UnmountFailures> {
            ++unmounts;
            unmountedBeforeTheEnd = !quitWith;
            TrayController::UnmountFailures stayed = failures;
            co_return stayed;
        });
        std::vector<std::unique_ptr<FakeWindow>> windows;
        for (const QString& a : answers) {
            windows.push_back(std::make_unique<FakeWindow>(int(windows.size()) + 1,
                                                           a == QLatin1String("-") ? std::nullopt : std::optional(a)));
            QVERIFY(windows.back()->authenticated);
        }

        Outcome outcome;
        auto running = track(controller.processMainAppQuit(), outcome);
        if (user.isEmpty()) {
            QTRY_VERIFY(outcome.done);
            QVERIFY(!top(window.get()));
        } else {
            QTRY_VERIFY(top(window.get()));
            ModalDialog* d = top(window.get());
            const AppLocalizations& l = AppLocalizations::of();
            QCOMPARE(messageOf(d), plan.question());
            for (const MountPoint& m : plan.mountsToUnmount())
                QVERIFY(messageOf(d).contains(m.fs + QStringLiteral(" -> ") + m.mountPoint));
            if (plan.jobsRunning)
                QVERIFY(messageOf(d).contains(rcloneEndsAnyway ? l.confirmQuitAppRcloneEndsWithApp()
                                              : kill           ? l.confirmQuitAppAndCancelAllActiveTransfers()
                                                               : l.confirmCloseAppWhenJobsRunning()));
            else if (rcloneEndsAnyway)
                QVERIFY(messageOf(d).contains(l.quitRcloneEndsWithApp()));
            QCOMPARE(titleOf(d), l.warning());
            if (user == QLatin1String("proceed"))
                QTest::mouseClick(d->findChild<CustomFilledButton*>(QStringLiteral("proceedButton")), Qt::LeftButton);
            else
                QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
            if (unmountFails) {
                // Told which mount stayed and why, over the window; the program keeps running.
                QTRY_VERIFY(top(window.get()) && messageOf(top(window.get())) == unmountFailuresText(failures));
                QVERIFY(messageOf(top(window.get())).contains(QStringLiteral("Device or resource busy")));
                acknowledge(window.get());
                QTRY_VERIFY(!top(window.get()));
            }
            QTRY_VERIFY(outcome.done);
        }
        QCOMPARE(unmounts, user == QLatin1String("proceed") && !plan.mountsToUnmount().isEmpty() ? 1 : 0);
        if (unmounts)
            QVERIFY(unmountedBeforeTheEnd);
        QCOMPARE(outcome.value, quits);
        QCOMPARE(quitWith.has_value(), quits);
        if (quits)
            QCOMPARE(*quitWith, kill || rcloneEndsAnyway); // ended with the program either way
        for (const auto& w : windows) {
            if (quits)
                QTRY_VERIFY(w->received.contains(QStringLiteral("terminate")));
            else
                QVERIFY(!w->received.contains(QStringLiteral("terminate")));
        }
        // After a declined quit everything keeps running.
        if (!quits)
            QCOMPARE(CommServer::instance().getClients().size(), qsizetype(windows.size()));
    }

    void monthlyUpdateCheck_data()
    {
        QTest::addColumn<QString>("last"); // "" = absent
        QTest::addColumn<bool>("asks");
        const QDateTime now = QDateTime::currentDateTime();
        const auto ago = [&](qint64 seconds) { return now.addSecs(-seconds).toString(Qt::ISODateWithMs); };
        QTest::newRow("never checked") << QString() << true;
        QTest::newRow("29 days 23 hours ago") << ago(29 * 86400 + 23 * 3600) << false;
        QTest::newRow("30 days ago") << ago(30 * 86400) << true;
        QTest::newRow("a year ago") << ago(365 * 86400) << true;
        QTest::newRow("unreadable") << QStringLiteral("last tuesday") << true;
    }
    void monthlyUpdateCheck()
    {
        QFETCH(QString, last);
        QFETCH(bool, asks);
        FakeRcServer feed;
        QVERIFY(feed.listen());
        feed.setReply(QStringLiteral("appcast.xml"),
                      {200,
                       QByteArrayLiteral("<rss version=\"2.0\"><channel><item><title>t</title><version>0.0.1</version>"
                                         "</item></channel></rss>"),
                       false});
        UpdateChecker::setLoopbackHttpAllowed(true);
        QTemporaryDir dir;
        SettingsStore local(dir.filePath(QStringLiteral("s.ini")));
        if (!last.isEmpty())
            local.setString(AppSettings::lastUpdateCheck.key(), last);
        UpdateChecker checker;
        checker.setFeedURL(feed.address() + QStringLiteral("/appcast.xml"));
        TrayController controller(local, CommServer::instance(), checker);
        ProgramLog::instance().clear();

        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(await(controller.checkForMonthlyUpdate(now)), asks);
        QCOMPARE(feed.requests().size(), asks ? 1 : 0);
        const QString stored = local.getString(AppSettings::lastUpdateCheck.key()).value_or(QString());
        if (asks) {
            QCOMPARE(stored, now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
            QCOMPARE(QDateTime::fromString(stored, Qt::ISODateWithMs), now);
        } else {
            QCOMPARE(stored, last);
        }
        const auto history = ProgramLog::instance().history();
        const bool parseError = std::any_of(history.cbegin(), history.cend(), [](const LogEntry& e) {
            return e.message.startsWith(QLatin1String("Failed to parse last update check date: "));
        });
        QCOMPARE(parseError, last == QLatin1String("last tuesday"));
        // At most once per start.
        QCOMPARE(await(controller.checkForMonthlyUpdate(now.addDays(400))), false);
        UpdateChecker::setLoopbackHttpAllowed(false);
    }

    void noFeedMeansNoMonthlyCheck()
    {
        QTemporaryDir dir;
        SettingsStore local(dir.filePath(QStringLiteral("s.ini")));
        UpdateChecker checker;
        QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
        TrayController controller(local, CommServer::instance(), checker);
        QCOMPARE(await(controller.checkForMonthlyUpdate()), false);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!local.contains(AppSettings::lastUpdateCheck.key()));
    }

    void failedUpdateRequestKeepsTheDate()
    {
        FakeRcServer feed;
        QVERIFY(feed.listen());
        UpdateChecker::setLoopbackHttpAllowed(true);
        QTemporaryDir dir;
        SettingsStore local(dir.filePath(QStringLiteral("s.ini")));
        UpdateChecker checker;
        checker.setFeedURL(feed.address() + QStringLiteral("/missing.xml"));
        TrayController controller(local, CommServer::instance(), checker);
        QVERIFY(await(controller.checkForMonthlyUpdate()));
        QCOMPARE(feed.requests().size(), 1);
        QVERIFY(!local.contains(AppSettings::lastUpdateCheck.key()));
        UpdateChecker::setLoopbackHttpAllowed(false);
    }
};

VANTYX_UI_TEST_MAIN(TestTray)
#include "tst_tray.moc"
