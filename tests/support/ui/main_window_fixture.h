#pragma once

#include "rclone_fixture.h"
#include "test_env.h"

#include "core/app/embedded_rclone_start.h"
#include "core/controller/connections/connection_controller.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/settings/settings_store.h"
#include "ui/view/jobs/jobs_tab_bar_view.h"
#include "ui/view/jobs/jobs_tab_view.h"
#include "ui/view/jobs/jobs_tab_view_content.h"
#include "ui/view/jobs/jobs_table_view.h"
#include "ui/view/main_page/main_page.h"
#include "ui/view/main_page/main_page_services.h"
#include "ui/view/vantyx.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace vantyx::test {

// The main window as the program opens it, on an embedded rclone started the program's way: the
// fixture's rclone and config (the fixture itself is never started), with `globalFlags` as the settings
// give them. Its background chores stay off. Every rebuild of the jobs area's tables is checked against
// the model rules. On failure the running test has failed and `page` may be null.
struct MainWindowFixture {
    std::unique_ptr<Vantyx> root;
    MainPage* page = nullptr;

    void open(const RcloneFixture& files, const QString& globalFlags, QSize size)
    {
        SettingsController& settings = SettingsController::instance();
        settings.updateLocalRcloneLocation(RcloneFixture::rcloneExecutable());
        settings.updateLocalRcloneConfigLocation(files.configPath());
        settings.updateRcloneGlobalFlags(globalFlags);
        ConnectionController::instance().setSelectionRefresh(ConnectionController::Refresh::remoteList,
                                                             [] { FetchRemoteList::instance().init(); });
        await(initEmbeddedRclone(SettingsStore::instance()));
        QVERIFY(EmbeddedRcloneManager::instance().process());
        QTRY_VERIFY(ConnectionController::instance().selectedConnection() &&
                    ConnectionController::instance().selectedConnection()->isInternal);

        MainPageServices services = MainPageServices::program();
        services.startDelayedActions = [] {};
        services.stopTrayListener = [] {};
        services.queueUsageReport = [] {};
        root = std::make_unique<Vantyx>(SettingsController::instance(), SettingsStore::instance());
        page = new MainPage(SettingsStore::instance(), std::move(services));
        QSignalSpy started(page, &MainPage::controllersInitialized);
        root->setContent(page);
        root->resize(size);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        QVERIFY(started.wait(30000));
        QCOMPARE(started.first().first().toBool(), true);
        for (JobsTabViewContent* tab : page->jobsTabBar()->tabContents()) {
            QAbstractItemModel* m = tab->tabView()->table()->model();
            new QAbstractItemModelTester(m, QAbstractItemModelTester::FailureReportingMode::QtTest, m);
        }
    }
};

} // namespace vantyx::test
