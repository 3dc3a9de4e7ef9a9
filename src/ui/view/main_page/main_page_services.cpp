#include "ui/view/main_page/main_page_services.h"

#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/engine/mount_controller.h"
#include "core/controller/program/telemetry.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/controller/remotes/new_remote_controller.h"
#include "core/settings/settings_store.h"
#include "ui/view/connection/connection_manager_dialog.h"
#include "ui/view/main_page/main_page.h"
#include "ui/view/menu_bar/main_menu_bar.h"
#include "ui/view/tray/tray_controller.h"
#include "ui/view/window_util.h"

MainPageServices& MainPageServices::program()
{
    static MainPageServices services = [] {
        MainPageServices s;
        s.controllerInits = {
            [] { return FetchRemoteList::instance().init(); },
            [] { return NewRemoteController::instance().init(); },
            [] { return MountController::instance().init(); },
        };
        s.queueUsageReport = [] { Telemetry::queueStartupReport(SettingsStore::instance()); };
        s.buildMenuBar = [](MainPage& page) -> QWidget* {
            auto* bar = new MainMenuBar(
                SettingsStore::instance(), [&page] { return page.viewCount(); }, [&page] { page.toggleViewCount(); },
                [&page] { page.updateExplorerLayout(); });
            QObject::connect(&page, &MainPage::viewCountChanged, bar, [bar](int) { bar->refreshIcons(); });
            return bar;
        };
        s.startDelayedActions = [] { TrayController::instance().startDelayedActions(); };
        s.stopTrayListener = [] { TrayController::instance().detachTrayListener(); };
        s.showConnectionManager = [](QWidget* context) { ConnectionManagerDialog::show(context); };
        s.restartEmbeddedRclone = [] { return ::restartEmbeddedRclone(); };
        return s;
    }();
    return services;
}
