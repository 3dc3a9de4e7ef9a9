#include "core/controller/files/file_operation.h"

#include "core/async/for_each_in_turn.h"
#include "core/controller/connections/connection_controller.h"
#include "core/controller/files/drop_decision.h"
#include "core/controller/files/fetch_child_file_items.h"
#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/provider/job_state_log_notifier.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/model/job_group_type.h"
#include "core/model/job_status.h"
#include "core/paths/rclone_path.h"
#include "core/rc/api.h"

#include <QFileInfo>
#include <QSet>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

// The arguments of every co_awaited call below are named locals (a conditional's result or a string
// concatenation would be a temporary of the co_await): the GCC 12 rule, ARCHITECTURE.md.

namespace {

QString remoteOf(const FileItem& item)
{
    return item.remote().value_or(QString());
}

// The path of the folder the item was listed from; its own parent path when it carries no parent.
QString parentPathOf(const FileItem& item)
{
    if (const std::optional<FileItem> parent = item.parent())
        return parent->path();
    return getParentPath(item.path());
}

void refuse(JobGroupType type, const QString& message)
{
    appLogError(message);
    addJobStateLog(u"ERROR"_s, jobGroupTypeLabel(type), OperationStatus::failed, message);
}

// As the refusals show the item to the user: a local one by its path alone.
QString quoted(const FileItem& item)
{
    return u'"' + locationText(remoteOf(item), item.path()) + u'"';
}

bool isRoot(const FileItem& item)
{
    return item.path().isEmpty() || item.path() == u"/"_s;
}

// Whether the item may go into `target`; a refusal is logged. An item that already lies there is left
// out quietly: putting it there again would change nothing.
bool mayPutInto(const FileItem& item, const FileItem& target, JobGroupType type)
{
    using Refusal = FileOperation::PutRefusal;
    switch (FileOperation::putRefusal(item, target, type == JobGroupType::move)) {
    case Refusal::none:
        return true;
    case Refusal::noRemote:
        refuse(type, AppLocalizations::of().refuseNoRemoteForItem(quoted(item)));
        return false;
    case Refusal::movedRoot:
        refuse(type, AppLocalizations::of().refuseMoveRoot(quoted(item)));
        return false;
    case Refusal::badName:
        refuse(type, AppLocalizations::of().labelValue(FileOperation::nameProblem(FileOperation::landingName(item)),
                                                       quoted(item)));
        return false;
    case Refusal::intoItself:
        refuse(type, AppLocalizations::of().refuseIntoItself(quoted(item), quoted(target)));
        return false;
    case Refusal::alreadyThere:
        appLogDebug(quoted(item) + u" already lies in "_s + quoted(target) + u"; nothing to do"_s);
        return false;
    }
    return false;
}

// Whether `name` may name a new entry beside or in `item`; a refusal is logged.
bool mayName(JobGroupType type, const FileItem& item, const QString& name)
{
    if (const QString problem = FileOperation::nameProblem(name); !problem.isEmpty()) {
        refuse(type, name.isEmpty() ? problem : AppLocalizations::of().labelValue(problem, u'"' + name + u'"'));
        return false;
    }
    if (!item.remote()) {
        refuse(type, AppLocalizations::of().refuseEntryNoRemote(item.path()));
        return false;
    }
    return true;
}

// How long a folder move waits for rclone to count the folder's files before it starts without the count.
constexpr std::chrono::milliseconds kCountFilesBound{10000};

// The files a folder move is asked to move, counted before it starts: rclone counts only those it got
// to, and when the server fails midway the rest would go unmentioned.
QCoro::Task<std::optional<qint64>> countFilesToMove(QString fs)
{
    const std::chrono::milliseconds bound = kCountFilesBound;
    QCoro::Task<std::optional<qint64>> counting = API::countFiles(fs, bound);
    co_return co_await std::move(counting);
}

// Gives the tracked job's entry the count; the tracker reads it when the job has ended.
void noteAskedFiles(int jobId, std::optional<qint64> asked)
{
    if (jobId < 0 || !asked)
        return;
    if (const JobGroupInfoPtr info = JobGroupRegistry::instance().getJobGroupInfo(API::jobGroup(jobId)))
        info->askedFiles = asked;
}

QCoro::Task<> track(int jobId, QStringList paths, QString dstRemote, JobGroupType type, QString srcRemote,
                    QString srcPath, QString dstPath, JobStatusNotifier::OnJobFinished onJobFinished = {})
{
    JobStatusNotifier::JobOptions options;
    options.srcPath = std::move(srcPath);
    options.dstPath = std::move(dstPath);
    options.onJobFinished = std::move(onJobFinished);
    co_await jobStatusNotifier().addJobStatusFetch(jobId, std::move(paths), std::move(dstRemote), type,
                                                   std::move(srcRemote), std::move(options));
}

// One operation over its items. Every item's job is tracked on its own, so each shows in the jobs area
// and each failure is reported; the folders the operation changed are reloaded once, when the last of
// its jobs has ended: a reload while other jobs of the same operation still run would show a folder
// half done, and reloading a big folder after every one of thousands of jobs would hold the window.
class Batch {
public:
    explicit Batch(qsizetype items) : _open(items) {}

    // A folder to reload once the batch is done; only folders of items whose jobs started.
    void addFolder(const QString& location)
    {
        _anyJob = true;
        if (!_seen.contains(location)) {
            _seen.insert(location);
            _folders.append(location);
        }
    }
    // An item is done with: its request failed, or its job has ended.
    void itemDone()
    {
        if (--_open > 0 || !_anyJob)
            return;
        const QStringList folders = std::exchange(_folders, {});
        _seen.clear();
        jobStatusNotifier().modify([&folders](QStringList& published) { published.append(folders); });
    }

private:
    qsizetype _open;
    bool _anyJob = false;
    QStringList _folders;
    QSet<QString> _seen;
};
using BatchPtr = std::shared_ptr<Batch>;

// At most this many requests of one operation are out at once; the others wait their turn, in order.
constexpr int kRequestsInFlight = 16;

QCoro::Task<> endOfBatchJob(BatchPtr batch, JobStatusNotifier::OnJobFinished first, JobGroupInfoPtr info, JobEnd end)
{
    if (first) {
        try {
            QCoro::Task<> call = first(std::move(info), std::move(end));
            co_await std::move(call);
        } catch (const std::exception& e) {
            appLogDebug(u"A job's follow-up failed: "_s + QString::fromUtf8(e.what()));
        }
    }
    batch->itemDone();
}

// The job's own follow-up, if any, and then its part of the batch.
JobStatusNotifier::OnJobFinished endingBatchJob(BatchPtr batch, JobStatusNotifier::OnJobFinished first = {})
{
    return [batch, first](JobGroupInfoPtr info, JobEnd end) {
        return endOfBatchJob(batch, first, std::move(info), std::move(end));
    };
}

// The caller hears of the job's end before any follow-up of its own runs.
QCoro::Task<> settleThen(std::function<void(JobEnd)> settled, JobStatusNotifier::OnJobFinished first,
                         JobGroupInfoPtr info, JobEnd end)
{
    settled(end);
    if (first) {
        QCoro::Task<> call = first(std::move(info), std::move(end));
        co_await std::move(call);
    }
}

// An item's outcome as the job tracker reports it; nothing when the caller asked for none.
std::function<void(JobEnd)> settlingItem(const FileOperation::ItemOutcome& outcome, const FileItem& item)
{
    if (!outcome)
        return {};
    return [outcome, item](const JobEnd& end) { outcome(item, end.succeeded(), end.error); };
}

// Registers a started job of a batch with the folders it changes; a refused request only counts.
QCoro::Task<> trackInBatch(BatchPtr batch, int jobId, QStringList folders, QString dstRemote, JobGroupType type,
                           QString srcRemote, QString srcPath, QString dstPath,
                           JobStatusNotifier::OnJobFinished onJobFinished = {},
                           std::function<void(JobEnd)> settled = {})
{
    if (jobId < 0) {
        if (settled)
            settled(JobEnd{.state = JobEnd::State::failed, .error = QString()});
        batch->itemDone();
        co_return;
    }
    if (settled) {
        onJobFinished = [first = std::move(onJobFinished), settled](JobGroupInfoPtr info, JobEnd end) {
            return settleThen(settled, first, std::move(info), std::move(end));
        };
    }
    for (const QString& folder : std::as_const(folders))
        batch->addFolder(folder);
    JobStatusNotifier::OnJobFinished ending = endingBatchJob(batch, std::move(onJobFinished));
    const QStringList none;
    co_await track(jobId, none, std::move(dstRemote), type, std::move(srcRemote), std::move(srcPath),
                   std::move(dstPath), std::move(ending));
}

using ItemStep = std::function<QCoro::Task<>(FileItem, BatchPtr)>;

// Sends the items' requests in turn and completes once every reply has been handled. Callers pass named
// steps: a lambda converted in the co_await expression would break the GCC 12 rule (ARCHITECTURE.md).
QCoro::Task<> runBatch(QList<FileItem> items, ItemStep perItem)
{
    auto batch = std::make_shared<Batch>(items.size());
    std::function<QCoro::Task<>(FileItem)> step = [batch, perItem](FileItem item) {
        return perItem(std::move(item), batch);
    };
    co_await forEachInTurn(std::move(items), kRequestsInFlight, std::move(step));
}

// After a folder has been moved away: removes the source folder when the job succeeded and rclone left
// it behind, empty. A failed job leaves it alone, also when it is empty (it may never have been moved),
// and a folder rclone already removed is not asked for again, so no false error reaches the log.
QCoro::Task<> removeMovedFolder(JobEnd end, QString remote, QString path)
{
    if (!end.succeeded()) {
        appLogWarning(u"The source folder "_s + FileOperation::location(remote, path) +
                      u" stays: its move did not succeed"_s);
        co_return;
    }
    const FsPath fp = getFsPath(remote, path, ConnectionController::instance().isWindows());
    const API::StatReply left = co_await API::statItem(fp.fs, fp.remote);
    if (left.answered && !left.name)
        co_return;
    co_await API::deleteEmptyDirectoryJob(fp.fs, fp.remote);
}

JobStatusNotifier::OnJobFinished removeMovedFolderWhenDone(int jobId, const QString& remote, const QString& path,
                                                           const QString& logLine)
{
    return [jobId, remote, path, logLine](JobGroupInfoPtr, JobEnd end) {
        if (!logLine.isEmpty())
            appLogDebug(logLine);
        Q_UNUSED(jobId);
        return removeMovedFolder(std::move(end), remote, path);
    };
}

// --- one item each ---

QCoro::Task<> copyOne(FileItem item, FileItem target, BatchPtr batch, FileOperation::ItemOutcome outcome)
{
    const QString remote = remoteOf(item);
    const QString targetRemote = remoteOf(target);
    const QString dst = FileOperation::destinationPath(target, FileOperation::landingName(item));
    const QString srcPath = item.isDir() ? item.path() : parentPathOf(item);
    const QString dstPath = target.path();
    int jobId = -1;
    if (item.isDir()) {
        const QString srcFs = FileOperation::folderFs(remote, item.path());
        const QString dstFs = FileOperation::folderFs(targetRemote, dst);
        jobId = co_await API::syncCopyJob(srcFs, dstFs, JobGroupType::copy);
    } else {
        jobId = co_await API::copyFileJob(remote, item.path(), targetRemote, dst, JobGroupType::copy);
    }
    const QStringList folders(FileOperation::location(targetRemote, dstPath));
    std::function<void(JobEnd)> settled = settlingItem(outcome, item);
    co_await trackInBatch(batch, jobId, folders, targetRemote, JobGroupType::copy, remote, srcPath, dstPath, {},
                          std::move(settled));
}

QCoro::Task<> moveOne(FileItem item, FileItem target, BatchPtr batch, FileOperation::ItemOutcome outcome)
{
    const QString remote = remoteOf(item);
    const QString targetRemote = remoteOf(target);
    const QString dst = FileOperation::destinationPath(target, item.name());
    const QString dstPath = target.path();
    int jobId = -1;
    std::optional<qint64> asked;
    if (item.isDir()) {
        const QString srcFs = FileOperation::folderFs(remote, item.path());
        const QString dstFs = FileOperation::folderFs(targetRemote, dst);
        asked = co_await countFilesToMove(srcFs);
        jobId = co_await API::syncMoveJob(srcFs, dstFs, JobGroupType::move);
    } else {
        jobId = co_await API::moveFileJob(remote, item.path(), targetRemote, dst, JobGroupType::move);
    }
    appLogDebug(u"moveFileItem: jobId: "_s + QString::number(jobId));
    const QString srcPath = item.isDir() ? item.path() : parentPathOf(item);
    JobStatusNotifier::OnJobFinished onJobFinished;
    if (item.isDir() && jobId >= 0) {
        onJobFinished = removeMovedFolderWhenDone(jobId, remote, item.path(),
                                                  u"moveFileItem: onJobFinished: "_s + QString::number(jobId));
    }
    // Both sides change: the target, and the folder the item left.
    const QStringList folders{FileOperation::location(targetRemote, dstPath),
                              FileOperation::location(remote, getParentPath(item.path()))};
    std::function<void(JobEnd)> settled = settlingItem(outcome, item);
    co_await trackInBatch(batch, jobId, folders, targetRemote, JobGroupType::move, remote, srcPath, dstPath,
                          std::move(onJobFinished), std::move(settled));
    noteAskedFiles(jobId, asked);
}

QCoro::Task<> deleteOne(FileItem item, BatchPtr batch, FileOperation::ItemOutcome outcome)
{
    const QString remote = remoteOf(item);
    const FsPath fp = getFsPath(remote, item.path(), ConnectionController::instance().isWindows());
    int jobId = -1;
    if (item.isDir())
        jobId = co_await API::deleteDirectoryJob(fp.fs, fp.remote);
    else
        jobId = co_await API::deleteFileJob(fp.fs, fp.remote);
    const QString parent = getParentPath(item.path());
    const QStringList folders(FileOperation::location(remote, parent));
    std::function<void(JobEnd)> settled = settlingItem(outcome, item);
    co_await trackInBatch(batch, jobId, folders, remote, JobGroupType::delete_, remote, parent, parent, {},
                          std::move(settled));
}

QCoro::Task<> uploadOne(FileItem target, QString localPath, bool tracked, BatchPtr batch)
{
    const QString source = QString(localPath).replace(u'\\', u'/');
    const QString targetRemote = remoteOf(target);
    const QString name = QFileInfo(source).fileName();
    const QString localRoot = u"/"_s;
    const QString dstPath = target.path();
    const QString dst = dstPath + u'/' + name;
    const int jobId = co_await API::copyFileJob(localRoot, source, targetRemote, dst, JobGroupType::upload);
    if (!tracked)
        co_return;
    const QStringList folders(FileOperation::location(targetRemote, dstPath));
    const QString srcPath = getParentPath(source);
    const QString noRemote;
    co_await trackInBatch(batch, jobId, folders, targetRemote, JobGroupType::upload, noRemote, srcPath, dstPath);
}

QCoro::Task<> downloadOne(FileItem item, QString folder, bool tracked, BatchPtr batch)
{
    const QString remote = remoteOf(item);
    // A folder given as "/" or with a trailing slash still gives one slash before the name.
    const QString base = folder == u"/"_s ? QString() : folder;
    const QString dst = base + u'/' + FileOperation::landingName(item);
    const QString localRoot = u"/"_s;
    int jobId = -1;
    if (item.isDir()) {
        const QString srcFs = FileOperation::folderFs(remote, item.path());
        jobId = co_await API::syncCopyJob(srcFs, dst, JobGroupType::download);
    } else {
        jobId = co_await API::copyFileJob(remote, item.path(), localRoot, dst, JobGroupType::download);
    }
    if (!tracked)
        co_return;
    const QStringList folders(u"/:"_s + folder);
    const QString srcPath = parentPathOf(item);
    const QString noRemote;
    co_await trackInBatch(batch, jobId, folders, noRemote, JobGroupType::download, remote, srcPath, dst);
}

bool isBucketStorage(const QString& remote)
{
    const QString type = FetchRemoteList::instance().getRemoteItem(remote).type;
    return type == u"s3"_s || type == u"swift"_s;
}

} // namespace

QString FileOperation::location(const QString& remote, const QString& path)
{
    return remote + u':' + path;
}

QString FileOperation::folderFs(const QString& remote, const QString& path)
{
    return isLocalFs(remote) ? remote + path : remote + u':' + path;
}

QString FileOperation::destinationPath(const FileItem& target, const QString& name)
{
    return target.path().isEmpty() ? name : target.path() + u'/' + name;
}

QString FileOperation::nameProblem(const QString& name)
{
    if (name.isEmpty())
        return AppLocalizations::of().nameEmpty();
    if (name == u"."_s || name == u".."_s)
        return AppLocalizations::of().nameNotDots();
    if (name.contains(u'/') || (name.contains(u'\\') && ConnectionController::instance().isWindows()))
        return AppLocalizations::of().nameNoSeparator();
    return QString();
}

// A remote's root copied elsewhere lands in a folder named after the remote (a drive's after its
// letter); the root "/" has no such name.
QString FileOperation::landingName(const FileItem& item)
{
    if (!isRoot(item))
        return item.name();
    QString name = remoteOf(item);
    while (name.endsWith(u'/') || name.endsWith(u':'))
        name.chop(1);
    return name;
}

FileOperation::PutRefusal FileOperation::putRefusal(const FileItem& item, const FileItem& target, bool move)
{
    if (!item.remote() || !target.remote())
        return PutRefusal::noRemote;
    // Moving a root would empty its whole remote.
    if (isRoot(item) && move)
        return PutRefusal::movedRoot;
    // The name comes from rclone's listing (or a remote's name); it becomes part of the destination path.
    if (!nameProblem(landingName(item)).isEmpty())
        return PutRefusal::badName;
    switch (DropDecision::placement(item, target)) {
    case DropDecision::Placement::itself:
    case DropDecision::Placement::inside:
        return PutRefusal::intoItself;
    case DropDecision::Placement::alreadyThere:
        return PutRefusal::alreadyThere;
    case DropDecision::Placement::otherRemote:
    case DropDecision::Placement::elsewhere:
        break;
    }
    return PutRefusal::none;
}

QCoro::Task<QList<FileItem>> FileOperation::takenItems(QList<FileItem> items, FileItem target, bool move)
{
    QList<FileItem> going;
    for (const FileItem& item : items) {
        if (putRefusal(item, target, move) == PutRefusal::none)
            going.append(item);
    }
    if (going.isEmpty())
        co_return QList<FileItem>();
    // One try: the question is worth no wait, and a folder that cannot be listed holds nothing to lose.
    const FileItemListing listing = co_await fetchChildFileItems(target, false, false);
    if (!listing.ok()) {
        appLogWarning(u"Could not see what "_s + quoted(target) + u" holds: "_s + listing.error);
        co_return QList<FileItem>();
    }
    QSet<QString> names;
    for (const FileItem& entry : listing.items)
        names.insert(entry.name());
    QList<FileItem> taken;
    for (const FileItem& item : std::as_const(going)) {
        if (names.contains(landingName(item)))
            taken.append(item);
    }
    co_return taken;
}

std::optional<QString> FileOperation::existingLocalFolder(const QString& setting)
{
    if (setting.isEmpty() || !QFileInfo(setting).isDir())
        return std::nullopt;
    return setting;
}

QCoro::Task<> FileOperation::copyFileItems(QList<FileItem> items, FileItem target, ItemOutcome outcome)
{
    QList<FileItem> copying;
    for (const FileItem& item : items) {
        if (mayPutInto(item, target, JobGroupType::copy))
            copying.append(item);
        else if (outcome)
            outcome(item, false, QString());
    }
    const ItemStep step = [target, outcome](FileItem item, BatchPtr batch) {
        return copyOne(std::move(item), target, std::move(batch), outcome);
    };
    co_await runBatch(std::move(copying), step);
}

QCoro::Task<> FileOperation::moveFileItems(QList<FileItem> items, FileItem target, ItemOutcome outcome)
{
    QList<FileItem> moving;
    for (const FileItem& item : items) {
        if (mayPutInto(item, target, JobGroupType::move))
            moving.append(item);
        else if (outcome)
            outcome(item, false, QString());
    }
    const ItemStep step = [target, outcome](FileItem item, BatchPtr batch) {
        return moveOne(std::move(item), target, std::move(batch), outcome);
    };
    co_await runBatch(std::move(moving), step);
}

QCoro::Task<> FileOperation::deleteFileItems(QList<FileItem> items, ItemOutcome outcome)
{
    QList<FileItem> deleting;
    for (const FileItem& item : items) {
        QString refusal;
        if (!item.remote())
            refusal = AppLocalizations::of().refuseDeleteNoRemote(item.path());
        else if (item.path().isEmpty() || item.path() == u"/"_s)
            refusal = AppLocalizations::of().refuseDeleteRoot(quoted(item));
        if (refusal.isEmpty()) {
            deleting.append(item);
            continue;
        }
        refuse(JobGroupType::delete_, refusal);
        if (outcome)
            outcome(item, false, refusal);
    }
    const ItemStep step = [outcome](FileItem item, BatchPtr batch) {
        return deleteOne(std::move(item), std::move(batch), outcome);
    };
    co_await runBatch(std::move(deleting), step);
}

QCoro::Task<> FileOperation::deleteFileItem(FileItem item, ItemOutcome outcome)
{
    QList<FileItem> items{item};
    co_await deleteFileItems(std::move(items), std::move(outcome));
}

namespace {
FsPath childFsPath(const QString& remote, const QString& parentPath, const QString& name)
{
    const QString path = parentPath.isEmpty() ? name : parentPath + u'/' + name;
    return getFsPath(remote, path, ConnectionController::instance().isWindows());
}
} // namespace

QCoro::Task<FileOperation::NameCheck> FileOperation::checkName(QString remote, QString parentPath, QString name,
                                                               QString ownName)
{
    const FsPath target = childFsPath(remote, parentPath, name);
    const QString fs = target.fs;
    const QString path = target.remote;
    const API::StatReply found = co_await API::statItem(fs, path);
    if (!found.answered)
        co_return NameCheck::unknown;
    co_return found.name&&* found.name != ownName ? NameCheck::taken : NameCheck::free;
}

QCoro::Task<API::MakeFolderReply> FileOperation::makeFolder(QString remote, QString parentPath, QString name)
{
    const FsPath target = childFsPath(remote, parentPath, name);
    const QString fs = target.fs;
    const QString path = target.remote;
    const API::MakeFolderReply made = co_await API::makeFolder(fs, path);
    co_return made;
}

QCoro::Task<> FileOperation::createDirectory(FileItem folder, QString name)
{
    if (!mayName(JobGroupType::newFolder, folder, name))
        co_return;
    const QString remote = remoteOf(folder);
    const FsPath fp = getFsPath(remote, folder.path(), ConnectionController::instance().isWindows());
    const QString newPath = fp.remote.isEmpty() ? name : fp.remote + u'/' + name;
    appLogDebug(u"createDirectory: "_s + fp.fs);
    appLogDebug(u"createDirectory: "_s + newPath);
    const int jobId = co_await API::createDirectoryJob(fp.fs, newPath, JobGroupType::newFolder, true);
    if (jobId < 0)
        co_return;
    const QStringList paths(location(remote, getParentPath(newPath)));
    const QString folderPath = folder.path();
    co_await track(jobId, paths, remote, JobGroupType::newFolder, remote, folderPath, folderPath);
}

QCoro::Task<> FileOperation::renameFileItem(FileItem item, QString newName)
{
    if (!mayName(JobGroupType::rename, item, newName))
        co_return;
    if (item.path().isEmpty()) {
        refuse(JobGroupType::rename, AppLocalizations::of().refuseRenameRoot(quoted(item)));
        co_return;
    }
    if (newName == item.name())
        co_return;
    const QString remote = remoteOf(item);
    const QString parent = getParentPath(item.path());
    const QString newPath = parent.isEmpty() ? newName : parent + u'/' + newName;

    // A move onto a taken name would replace that file, or merge into that folder.
    const FsPath target = getFsPath(remote, newPath, ConnectionController::instance().isWindows());
    const API::StatReply taken = co_await API::statItem(target.fs, target.remote);
    if (!taken.answered) {
        refuse(JobGroupType::rename, AppLocalizations::of().renameCheckFailed(location(remote, newPath)));
        co_return;
    }
    // On a case-insensitive remote the item itself answers for a new spelling of its own name.
    if (taken.name && *taken.name != item.name()) {
        refuse(JobGroupType::rename, AppLocalizations::of().renameTargetExists(location(remote, newPath)));
        co_return;
    }

    const bool bucketFolder = item.isDir() && isBucketStorage(remote);
    int jobId = -1;
    std::optional<qint64> asked;
    if (item.isDir()) {
        if (bucketFolder) {
            const QString bucketFs = remote + u':';
            co_await API::createDirectoryJob(bucketFs, newPath, JobGroupType::rename, false);
        }
        const QString srcFs = folderFs(remote, item.path());
        const QString dstFs = folderFs(remote, newPath);
        asked = co_await countFilesToMove(srcFs);
        jobId = co_await API::syncMoveJob(srcFs, dstFs, JobGroupType::rename);
    } else {
        jobId = co_await API::moveFileJob(remote, item.path(), remote, newPath, JobGroupType::rename);
    }
    if (jobId < 0)
        co_return;
    JobStatusNotifier::OnJobFinished onJobFinished;
    if (bucketFolder)
        onJobFinished = removeMovedFolderWhenDone(jobId, remote, item.path(), QString());
    // The item and its new name, so that the jobs area and a failure name the folder renamed.
    const QString oldPath = item.path();
    const QStringList paths(location(remote, parent));
    co_await track(jobId, paths, remote, JobGroupType::rename, remote, oldPath, newPath, std::move(onJobFinished));
    noteAskedFiles(jobId, asked);
}

QCoro::Task<> FileOperation::uploadFiles(FileItem target, QStringList localPaths)
{
    if (!target.remote()) {
        refuse(JobGroupType::upload, AppLocalizations::of().refuseUploadNoRemote(target.path()));
        co_return;
    }
    const bool tracked = SettingsController::instance().value().showUploadJobs;
    QList<QString> paths(localPaths.begin(), localPaths.end());
    auto batch = std::make_shared<Batch>(paths.size());
    std::function<QCoro::Task<>(QString)> step = [target, tracked, batch](QString path) {
        return uploadOne(target, std::move(path), tracked, batch);
    };
    co_await forEachInTurn(std::move(paths), kRequestsInFlight, std::move(step));
}

QCoro::Task<> FileOperation::downloadFiles(QList<FileItem> items, QString localFolder)
{
    QString folder = localFolder.replace(u'\\', u'/');
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    appLogDebug(u"Selected directory: "_s + folder);
    const bool tracked = SettingsController::instance().value().showDownloadJobs;
    QList<FileItem> downloading;
    for (const FileItem& item : items) {
        if (!item.remote())
            refuse(JobGroupType::download, AppLocalizations::of().refuseDownloadNoRemote(item.path()));
        else if (const QString problem = nameProblem(landingName(item)); !problem.isEmpty())
            refuse(JobGroupType::download, AppLocalizations::of().labelValue(problem, quoted(item)));
        else
            downloading.append(item);
    }
    const ItemStep step = [folder, tracked](FileItem item, BatchPtr batch) {
        return downloadOne(std::move(item), folder, tracked, std::move(batch));
    };
    co_await runBatch(std::move(downloading), step);
}
