#include "controller/file_operation.h"

#include "controller/api.h"
#include "controller/connection_controller.h"
#include "controller/drop_decision.h"
#include "controller/fetch_remote_list.h"
#include "controller/provider/job_state_log.h"
#include "controller/provider/job_status_provider.h"
#include "controller/settings_controller.h"
#include "model/job_group_type.h"
#include "model/job_status.h"
#include "util/dprint.h"
#include "util/rclone_path.h"

#include <QFileInfo>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

// The arguments of every co_awaited call below are named locals: GCC 12 destroys some temporaries of a
// co_await expression (a conditional's result, a string concatenation) twice.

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

QString quoted(const FileItem& item)
{
    return u'"' + FileOperation::location(remoteOf(item), item.path()) + u'"';
}

// Whether the item may go into `target`; a refusal is logged. An item that already lies there is left
// out quietly: putting it there again would change nothing.
bool mayPutInto(const FileItem& item, const FileItem& target, JobGroupType type)
{
    if (!item.remote() || !target.remote()) {
        refuse(type, u"An item or the target has no remote: "_s + quoted(item));
        return false;
    }
    switch (DropDecision::placement(item, target)) {
    case DropDecision::Placement::itself:
    case DropDecision::Placement::inside:
        refuse(type, quoted(item) + u" cannot go into itself or a folder inside it: "_s + quoted(target));
        return false;
    case DropDecision::Placement::alreadyThere:
        appLogDebug(quoted(item) + u" already lies in "_s + quoted(target) + u"; nothing to do"_s);
        return false;
    case DropDecision::Placement::otherRemote:
    case DropDecision::Placement::elsewhere:
        break;
    }
    return true;
}

QCoro::Task<> track(int jobId, QStringList paths, QString dstRemote, JobGroupType type, QString srcRemote,
                    QString srcPath, QString dstPath, JobStatusNotifier::OnJobFinished onJobFinished = {})
{
    JobStatusNotifier::JobOptions options;
    options.srcPath = std::move(srcPath);
    options.dstPath = std::move(dstPath);
    options.onJobFinished = std::move(onJobFinished);
    co_await jobStatusProvider().addJobStatusFetch(jobId, std::move(paths), std::move(dstRemote), type,
                                                   std::move(srcRemote), std::move(options));
}

// After a folder has been moved away: removes the source folder when the job succeeded and rclone left
// it behind, empty. A failed job leaves it alone, also when it is empty (it may never have been moved),
// and a folder rclone already removed is not asked for again, so no false error reaches the log.
QCoro::Task<> removeMovedFolder(int jobId, QString remote, QString path)
{
    const JobStatus status = co_await API::getJobStatus(jobId);
    if (!status.success.value_or(false)) {
        appLogWarning(u"The source folder "_s + FileOperation::location(remote, path) +
                      u" stays: its move did not succeed"_s);
        co_return;
    }
    const FsPath fp = getFsPath(remote, path);
    const API::StatReply left = co_await API::statItem(fp.fs, fp.remote);
    if (left.answered && !left.name)
        co_return;
    co_await API::deleteEmptyDirectoryJob(fp.fs, fp.remote);
}

JobStatusNotifier::OnJobFinished removeMovedFolderWhenDone(int jobId, const QString& remote, const QString& path,
                                                           const QString& logLine)
{
    return [jobId, remote, path, logLine](JobGroupInfoPtr) {
        if (!logLine.isEmpty())
            appLogDebug(logLine);
        return removeMovedFolder(jobId, remote, path);
    };
}

QCoro::Task<> awaitAll(std::vector<QCoro::Task<>> tasks)
{
    for (QCoro::Task<>& task : tasks)
        co_await std::move(task);
}

// --- one item each ---

QCoro::Task<> copyOne(FileItem item, FileItem target)
{
    const QString remote = remoteOf(item);
    const QString targetRemote = remoteOf(target);
    const QString dst = FileOperation::destinationPath(target, item.name());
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
    if (jobId < 0)
        co_return;
    const QStringList paths(FileOperation::location(targetRemote, dstPath));
    co_await track(jobId, paths, targetRemote, JobGroupType::copy, remote, srcPath, dstPath);
}

QCoro::Task<> moveOne(FileItem item, FileItem target, std::shared_ptr<int> outstanding)
{
    const QString remote = remoteOf(item);
    const QString targetRemote = remoteOf(target);
    const QString dst = FileOperation::destinationPath(target, item.name());
    const QString dstPath = target.path();
    int jobId = -1;
    if (item.isDir()) {
        const QString srcFs = FileOperation::folderFs(remote, item.path());
        const QString dstFs = FileOperation::folderFs(targetRemote, dst);
        jobId = co_await API::syncMoveJob(srcFs, dstFs, JobGroupType::move);
    } else {
        jobId = co_await API::moveFileJob(remote, item.path(), targetRemote, dst, JobGroupType::move);
    }
    appLogDebug(u"moveFileItem: jobId: "_s + QString::number(jobId));
    // Counted as the reply arrives, so that "last" is the last reply, whatever the registrations await.
    const bool last = --*outstanding == 0;
    if (jobId < 0)
        co_return;
    const QString srcPath = item.isDir() ? item.path() : parentPathOf(item);
    JobStatusNotifier::OnJobFinished onJobFinished;
    if (item.isDir()) {
        onJobFinished = removeMovedFolderWhenDone(jobId, remote, item.path(),
                                                  u"moveFileItem: onJobFinished: "_s + QString::number(jobId));
    }
    const QStringList targetPaths(FileOperation::location(targetRemote, dstPath));
    co_await track(jobId, targetPaths, targetRemote, JobGroupType::move, remote, srcPath, dstPath,
                   std::move(onJobFinished));
    if (!last)
        co_return;
    // The folder the items left is reloaded too, once, by the job that answered last.
    const QStringList sourcePaths(FileOperation::location(remote, getParentPath(item.path())));
    co_await track(jobId, sourcePaths, targetRemote, JobGroupType::move, remote, srcPath, dstPath);
}

QCoro::Task<> deleteOne(FileItem item, std::shared_ptr<int> outstanding)
{
    const QString remote = remoteOf(item);
    const FsPath fp = getFsPath(remote, item.path());
    int jobId = -1;
    if (item.isDir())
        jobId = co_await API::deleteDirectoryJob(fp.fs, fp.remote);
    else
        jobId = co_await API::deleteFileJob(fp.fs, fp.remote);
    const bool last = --*outstanding == 0;
    if (!last || jobId < 0)
        co_return;
    const QString parent = getParentPath(item.path());
    const QStringList paths(FileOperation::location(remote, parent));
    co_await track(jobId, paths, remote, JobGroupType::delete_, remote, parent, parent);
}

QCoro::Task<> uploadOne(FileItem target, QString localPath, bool tracked)
{
    const QString source = QString(localPath).replace(u'\\', u'/');
    const QString targetRemote = remoteOf(target);
    const QString name = QFileInfo(source).fileName();
    const QString localRoot = u"/"_s;
    const QString dstPath = target.path();
    const QString dst = dstPath + u'/' + name;
    const int jobId = co_await API::copyFileJob(localRoot, source, targetRemote, dst, JobGroupType::upload);
    if (jobId < 0 || !tracked)
        co_return;
    const QStringList paths(FileOperation::location(targetRemote, dstPath));
    const QString srcPath = getParentPath(source);
    const QString noRemote;
    co_await track(jobId, paths, targetRemote, JobGroupType::upload, noRemote, srcPath, dstPath);
}

QCoro::Task<> downloadOne(FileItem item, QString folder, bool tracked)
{
    const QString remote = remoteOf(item);
    // A folder given as "/" or with a trailing slash still gives one slash before the name.
    const QString base = folder == u"/"_s ? QString() : folder;
    const QString dst = base + u'/' + item.name();
    const QString localRoot = u"/"_s;
    int jobId = -1;
    if (item.isDir()) {
        const QString srcFs = FileOperation::folderFs(remote, item.path());
        jobId = co_await API::syncCopyJob(srcFs, dst, JobGroupType::download);
    } else {
        jobId = co_await API::copyFileJob(remote, item.path(), localRoot, dst, JobGroupType::download);
    }
    if (jobId < 0 || !tracked)
        co_return;
    const QStringList paths(u"/:"_s + folder);
    const QString srcPath = parentPathOf(item);
    const QString noRemote;
    co_await track(jobId, paths, noRemote, JobGroupType::download, remote, srcPath, dst);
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
        return u"The name is empty"_s;
    if (name == u"."_s || name == u".."_s)
        return u"The name \""_s + name + u"\" names no new entry"_s;
    if (name.contains(u'/') || (name.contains(u'\\') && ConnectionController::instance().isWindows()))
        return u"The name \""_s + name + u"\" holds a path separator"_s;
    return QString();
}

std::optional<QString> FileOperation::existingLocalFolder(const QString& setting)
{
    if (setting.isEmpty() || !QFileInfo(setting).isDir())
        return std::nullopt;
    return setting;
}

QCoro::Task<> FileOperation::copyFileItems(QList<FileItem> items, FileItem target)
{
    std::vector<QCoro::Task<>> replies;
    for (const FileItem& item : items) {
        if (mayPutInto(item, target, JobGroupType::copy))
            replies.push_back(copyOne(item, target));
    }
    co_await awaitAll(std::move(replies));
}

QCoro::Task<> FileOperation::moveFileItems(QList<FileItem> items, FileItem target)
{
    QList<FileItem> moving;
    for (const FileItem& item : items) {
        if (mayPutInto(item, target, JobGroupType::move))
            moving.append(item);
    }
    auto outstanding = std::make_shared<int>(int(moving.size()));
    std::vector<QCoro::Task<>> replies;
    for (const FileItem& item : moving)
        replies.push_back(moveOne(item, target, outstanding));
    co_await awaitAll(std::move(replies));
}

QCoro::Task<> FileOperation::deleteFileItems(QList<FileItem> items)
{
    QList<FileItem> deleting;
    for (const FileItem& item : items) {
        if (!item.remote())
            refuse(JobGroupType::delete_, u"An item to delete has no remote: "_s + item.path());
        else if (item.path().isEmpty() || item.path() == u"/"_s)
            refuse(JobGroupType::delete_, u"The root "_s + quoted(item) + u" is not deleted"_s);
        else
            deleting.append(item);
    }
    auto outstanding = std::make_shared<int>(int(deleting.size()));
    std::vector<QCoro::Task<>> replies;
    for (const FileItem& item : deleting)
        replies.push_back(deleteOne(item, outstanding));
    co_await awaitAll(std::move(replies));
}

QCoro::Task<> FileOperation::deleteFileItem(FileItem item)
{
    QList<FileItem> items{item};
    co_await deleteFileItems(std::move(items));
}

QCoro::Task<> FileOperation::createDirectory(FileItem folder, QString name)
{
    if (const QString problem = nameProblem(name); !problem.isEmpty()) {
        refuse(JobGroupType::newFolder, problem);
        co_return;
    }
    if (!folder.remote()) {
        refuse(JobGroupType::newFolder, u"The folder has no remote: "_s + folder.path());
        co_return;
    }
    const QString remote = remoteOf(folder);
    const FsPath fp = getFsPath(remote, folder.path());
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
    if (const QString problem = nameProblem(newName); !problem.isEmpty()) {
        refuse(JobGroupType::rename, problem);
        co_return;
    }
    if (!item.remote()) {
        refuse(JobGroupType::rename, u"The item to rename has no remote: "_s + item.path());
        co_return;
    }
    if (item.path().isEmpty()) {
        refuse(JobGroupType::rename, u"The root "_s + quoted(item) + u" cannot be renamed"_s);
        co_return;
    }
    if (newName == item.name())
        co_return;
    const QString remote = remoteOf(item);
    const QString parent = getParentPath(item.path());
    const QString newPath = parent.isEmpty() ? newName : parent + u'/' + newName;

    // A move onto a taken name would replace that file, or merge into that folder.
    const FsPath target = getFsPath(remote, newPath);
    const API::StatReply taken = co_await API::statItem(target.fs, target.remote);
    if (!taken.answered) {
        refuse(JobGroupType::rename, u"Could not check whether "_s + location(remote, newPath) + u" exists"_s);
        co_return;
    }
    // On a case-insensitive remote the item itself answers for a new spelling of its own name.
    if (taken.name && *taken.name != item.name()) {
        refuse(JobGroupType::rename, location(remote, newPath) + u" already exists"_s);
        co_return;
    }

    const bool bucketFolder = item.isDir() && isBucketStorage(remote);
    int jobId = -1;
    if (item.isDir()) {
        if (bucketFolder) {
            const QString bucketFs = remote + u':';
            co_await API::createDirectoryJob(bucketFs, newPath, JobGroupType::rename, false);
        }
        const QString srcFs = folderFs(remote, item.path());
        const QString dstFs = folderFs(remote, newPath);
        jobId = co_await API::syncMoveJob(srcFs, dstFs, JobGroupType::rename);
    } else {
        jobId = co_await API::moveFileJob(remote, item.path(), remote, newPath, JobGroupType::rename);
    }
    if (jobId < 0)
        co_return;
    JobStatusNotifier::OnJobFinished onJobFinished;
    if (bucketFolder)
        onJobFinished = removeMovedFolderWhenDone(jobId, remote, item.path(), QString());
    const QString listedIn = parentPathOf(item);
    const QString shownPath = listedIn + u'/' + newName;
    const QStringList paths(location(remote, parent));
    co_await track(jobId, paths, remote, JobGroupType::rename, remote, listedIn, shownPath, std::move(onJobFinished));
}

QCoro::Task<> FileOperation::uploadFiles(FileItem target, QStringList localPaths)
{
    if (!target.remote()) {
        refuse(JobGroupType::upload, u"The upload target has no remote: "_s + target.path());
        co_return;
    }
    const bool tracked = SettingsController::instance().value().showUploadJobs;
    std::vector<QCoro::Task<>> replies;
    for (const QString& path : localPaths)
        replies.push_back(uploadOne(target, path, tracked));
    co_await awaitAll(std::move(replies));
}

QCoro::Task<> FileOperation::downloadFiles(QList<FileItem> items, QString localFolder)
{
    QString folder = localFolder.replace(u'\\', u'/');
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    appLogDebug(u"Selected directory: "_s + folder);
    const bool tracked = SettingsController::instance().value().showDownloadJobs;
    std::vector<QCoro::Task<>> replies;
    for (const FileItem& item : items) {
        if (!item.remote())
            refuse(JobGroupType::download, u"An item to download has no remote: "_s + item.path());
        else
            replies.push_back(downloadOne(item, folder, tracked));
    }
    co_await awaitAll(std::move(replies));
}
