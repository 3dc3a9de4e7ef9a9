#include "core/app/embedded_rclone_start.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/log/program_log.h"
#include "core/rc/api.h"
#include "core/settings/settings_store.h"

QCoro::Task<> initEmbeddedRclone(SettingsStore& store)
{
    auto& connections = ConnectionController::instance();
    co_await connections.init(store);

    auto& manager = EmbeddedRcloneManager::instance();
    const bool started = co_await manager.start(EmbeddedRcloneManager::startSettingsFrom(store));
    if (!started) {
        appLogError(QStringLiteral("Failed to start Embedded Rclone"));
        co_return;
    }
    appLogInfo(QStringLiteral("Rclone started at port = %1").arg(manager.port()));
    // The platform is whatever the instance reports, not assumed.
    ConnectionInfo internal = EmbeddedRcloneManager::internalConnectionFor(manager.port());
    co_await API::getVersion(internal);
    co_await connections.setInternalConnection(internal);
}
