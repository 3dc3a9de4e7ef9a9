#include "core/controller/engine/mount_controller.h"

#include "core/log/program_log.h"
#include "core/rc/api.h"

#include <QJsonObject>

#include <exception>

MountController& MountController::instance()
{
    static MountController controller;
    return controller;
}

QCoro::Task<> MountController::init()
{
    co_await fetchMountOptions();
}

QCoro::Task<bool> MountController::fetchMountOptions()
{
    const quint64 fetch = ++_fetches;
    const QJsonObject map = co_await API::fetchMountOptions();
    if (fetch != _fetches) {
        // Asked for an earlier connection: the options of the one selected now are on their way.
        appLogDebug(QStringLiteral("fetchMountOptions - a newer fetch is running, this reply is dropped"));
        co_return false;
    }
    if (map.isEmpty())
        co_return false;
    try {
        _mountOptions = MountOptions::fromJson(map);
    } catch (const std::exception& e) {
        // Caught here rather than handed to whoever refreshed: a connection change must not fail on it.
        appLogError(QStringLiteral("fetchMountOptions - Error: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    co_return true;
}
