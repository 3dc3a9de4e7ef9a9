#include "core/controller/engine/mount_controller.h"

#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/model/job_group_type.h"
#include "core/model/sync_items_info.h"
#include "core/paths/rclone_path.h"
#include "core/rc/api.h"

#include <QDir>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <exception>

namespace {

// Folders whose contents a mount would hide from the system or its users. The first kind is refused
// with all that lies below it, the second only as itself (a folder made inside it is fine).
const QStringList kSystemTrees{
    QStringLiteral("/bin"),     QStringLiteral("/boot"),         QStringLiteral("/dev"),    QStringLiteral("/etc"),
    QStringLiteral("/lib"),     QStringLiteral("/lib32"),        QStringLiteral("/lib64"),  QStringLiteral("/libx32"),
    QStringLiteral("/proc"),    QStringLiteral("/run"),          QStringLiteral("/sbin"),   QStringLiteral("/sys"),
    QStringLiteral("/usr"),     QStringLiteral("/var"),          QStringLiteral("/System"), QStringLiteral("/Library"),
    QStringLiteral("/private"), QStringLiteral("/Applications"), QStringLiteral("/cores")};
const QStringList kSystemFolders{QStringLiteral("/home"),  QStringLiteral("/root"),  QStringLiteral("/mnt"),
                                 QStringLiteral("/media"), QStringLiteral("/opt"),   QStringLiteral("/srv"),
                                 QStringLiteral("/tmp"),   QStringLiteral("/Users"), QStringLiteral("/Volumes")};
const QStringList kWindowsSystemTrees{QStringLiteral("/windows"), QStringLiteral("/program files"),
                                      QStringLiteral("/program files (x86)"), QStringLiteral("/programdata")};

// A mount point the mount flow added to the local roots goes with its mount: picked later, the empty
// folder left behind would stand for the remote, and a sync from it would empty the destination.
void forgetMountRoots(const QList<MountPoint>& mounts)
{
    QStringList& roots = SyncItemsInfo::instance().localRoots;
    for (const MountPoint& mount : mounts) {
        const QString point = QDir::cleanPath(mount.mountPoint);
        roots.removeIf([&point](const QString& root) { return !isLocalFs(root) && QDir::cleanPath(root) == point; });
    }
}

// Why what stands at `absolute` must not be mounted over; empty when it may.
QString probeRefusal(API::MountPointState state, const QString& absolute)
{
    const AppLocalizations& l = AppLocalizations::of();
    switch (state) {
    case API::MountPointState::nonEmptyFolder:
        return l.mountPointNotEmpty(absolute);
    case API::MountPointState::notFolder:
        return l.mountPointNotFolder(absolute);
    case API::MountPointState::unknown:
        return l.mountPointCheckFailed(absolute);
    case API::MountPointState::absent:
    case API::MountPointState::emptyFolder:
        break;
    }
    return QString();
}

} // namespace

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

QString MountController::mountPointRefusal(const QString& point, bool windows, const QString& home)
{
    const AppLocalizations& l = AppLocalizations::of();
    QString clean = QDir::cleanPath(point);
    if (windows) {
        // Drive-letter mounts ("K:") need no folder; a folder mount needs one below the drive root.
        if (clean.size() == 2 && clean.at(1) == u':')
            return QString();
        const QString rest = clean.mid(2).toLower();
        if (rest.isEmpty() || rest == u"/")
            return l.mountPointHidesFolder(clean);
        for (const QString& tree : kWindowsSystemTrees) {
            if (rest == tree || rest.startsWith(tree + QLatin1Char('/')))
                return l.mountPointIsSystemFolder(clean);
        }
        const QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!parts.isEmpty() && parts.first() == u"users" && parts.size() <= 2)
            return l.mountPointHidesFolder(clean);
        return QString();
    }
    if (clean == u"/" || clean.isEmpty())
        return l.mountPointHidesFolder(QStringLiteral("/"));
    if (!home.isEmpty() && clean == QDir::cleanPath(home))
        return l.mountPointHidesFolder(clean);
    // Someone's home folder on an rclone machine whose home this program cannot know.
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() == 2 && (parts.first() == u"home" || parts.first() == u"Users"))
        return l.mountPointHidesFolder(clean);
    for (const QString& tree : kSystemTrees) {
        if (clean == tree || clean.startsWith(tree + QLatin1Char('/')))
            return l.mountPointIsSystemFolder(clean);
    }
    if (kSystemFolders.contains(clean))
        return l.mountPointIsSystemFolder(clean);
    return QString();
}

QCoro::Task<MountOutcome> MountController::mount(MountRequest request, std::function<bool()> stillWanted)
{
    const auto wanted = [&stillWanted] { return !stillWanted || stillWanted(); };
    MountOutcome outcome;
    outcome.point = request.windows ? request.point : QDir::cleanPath(QLatin1Char('/') + request.point);
    outcome.message = mountPointRefusal(outcome.point, request.windows, request.home);
    if (!outcome.message.isEmpty()) {
        outcome.result = MountOutcome::Result::refused;
        co_return outcome;
    }
    try {
        if (!request.windows) {
            // Asked before rclone mounts: a folder with entries would be hidden under the mount (rclone
            // is told AllowNonEmpty), and a file "mounted" on leaves a mount that fails on every access.
            const API::MountPointState state = co_await API::probeMountPoint(outcome.point);
            if (!wanted()) {
                outcome.result = MountOutcome::Result::abandoned;
                co_return outcome;
            }
            outcome.message = probeRefusal(state, outcome.point);
            if (!outcome.message.isEmpty()) {
                outcome.result = MountOutcome::Result::refused;
                co_return outcome;
            }
            // Waited for, so that the folder is there when rclone mounts onto it; its failure does not
            // stop the mount, which then reports for itself.
            if (state == API::MountPointState::absent) {
                const QString root = QStringLiteral("/");
                const QString folder = outcome.point.mid(1);
                co_await API::createDirectoryJob(root, folder, JobGroupType::newFolder);
            }
        }
        if (!wanted()) {
            outcome.result = MountOutcome::Result::abandoned;
            co_return outcome;
        }
        const API::MountReply reply =
            co_await API::mount(request.fs, outcome.point, request.mountType, request.mountOpt, request.vfsOpt);
        outcome.message = reply.error;
        if (!reply.ok)
            co_return outcome;
        // rclone may answer before the mount stands, or for one that did not come up: only a mount that
        // rclone lists as active counts.
        const QList<MountPoint> active = co_await API::fetchMountList();
        const Qt::CaseSensitivity cs = request.windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const bool listed = std::any_of(active.begin(), active.end(), [&](const MountPoint& m) {
            return QDir::cleanPath(m.mountPoint).compare(QDir::cleanPath(outcome.point), cs) == 0;
        });
        if (!listed) {
            outcome.message = AppLocalizations::of().mountNotListed();
            appLogError(QStringLiteral("mount - ") + outcome.point + QStringLiteral(" is not among rclone's mounts"));
            co_return outcome;
        }
    } catch (const std::exception& e) {
        appLogDebug(QStringLiteral("mount - An error occurred: ") + QString::fromUtf8(e.what()));
        co_return outcome;
    }
    outcome.result = MountOutcome::Result::mounted;
    outcome.message.clear();
    SyncItemsInfo::instance().localRoots.append(outcome.point + QLatin1Char('/'));
    co_return outcome;
}

QCoro::Task<QList<MountPoint>> MountController::fetchMountList()
{
    co_return co_await API::fetchMountList();
}

QCoro::Task<bool> MountController::unmount(MountPoint mount)
{
    const bool ok = co_await API::unmount(mount.mountPoint);
    if (ok)
        forgetMountRoots({mount});
    co_return ok;
}

QCoro::Task<bool> MountController::unmountAll(QList<MountPoint> mounted)
{
    const bool ok = co_await API::unmountAllActiveMounts();
    if (ok)
        forgetMountRoots(mounted);
    co_return ok;
}
