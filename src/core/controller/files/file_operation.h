#pragma once

#include "core/model/file_item.h"
#include "core/rc/api.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The explorer's file actions as rclone jobs: one rc request per item, started with `_async` and handed
// to the job tracker (jobStatusNotifier()) with the job's kind and both sides. Nothing here waits for a
// job to end; the follow-up work (removing a moved folder's emptied source) runs from the tracker's
// callback.
//
// An operation over many items sends at most 16 requests at a time, in the items' order, and tracks
// every job it starts; the folders it changed are published for reloading once, when the last of its
// jobs has ended. The task it returns completes once every reply has been handled and registered, so
// callers may start it and let it run. A request that rclone refuses registers nothing (the API writes
// its error to the job state log).
//
// Requests that could lose data are refused before anything is sent, with an "ERROR" line in the job
// state log: moving or copying a folder into itself or below it, putting an item onto the folder it
// already lies in (which would move nothing but could remove an empty folder), moving or deleting a
// remote's or drive's root, renaming onto a name that is taken, and names that are not one path
// segment, also names listed by rclone that would become part of a destination path. A root copied to
// another remote lands in a folder named after its remote.
class FileOperation {
public:
    FileOperation() = delete;

    // What became of one item: `done` once rclone reported its job a success; otherwise it was refused
    // before any request, its request was refused, or its job failed or was lost, with rclone's reason
    // when there is one. Called once per item, on the interface thread.
    using ItemOutcome = std::function<void(const FileItem& item, bool done, const QString& error)>;

    // Folders with sync/copy, files with operations/copyfile, into `target`.
    static QCoro::Task<> copyFileItems(QList<FileItem> items, FileItem target, ItemOutcome outcome = {});
    // Folders with sync/move (the emptied source folder removed once the job has succeeded), files
    // with operations/movefile. Both the target and the folders the items left are reloaded.
    static QCoro::Task<> moveFileItems(QList<FileItem> items, FileItem target, ItemOutcome outcome = {});
    // Folders purged, files deleted; every job is tracked, and the items' folders are reloaded.
    static QCoro::Task<> deleteFileItems(QList<FileItem> items, ItemOutcome outcome = {});
    static QCoro::Task<> deleteFileItem(FileItem item, ItemOutcome outcome = {});
    // A new folder `name` in `folder`.
    static QCoro::Task<> createDirectory(FileItem folder, QString name);
    // Renames within the item's folder; on bucket storage (s3, swift) a folder is made first and the
    // old one removed after the move.
    static QCoro::Task<> renameFileItem(FileItem item, QString newName);

    // Copies local files (paths of the machine rclone runs on) into `target`; tracked only while the
    // setting showUploadJobs is on.
    static QCoro::Task<> uploadFiles(FileItem target, QStringList localPaths);
    // Copies the items into the local folder; tracked only while showDownloadJobs is on.
    static QCoro::Task<> downloadFiles(QList<FileItem> items, QString localFolder);

    // The folder of a default-folder setting when it is set and is an existing local directory.
    static std::optional<QString> existingLocalFolder(const QString& setting);

    // The text forms the operations build. A location ("remote:path", also for local roots) names a
    // folder to reload; a folder fs is what sync/copy and sync/move take ("/home/me", "C:/Users",
    // "gd:Docs"); a destination path is where an item named `name` lands inside `target`.
    static QString location(const QString& remote, const QString& path);
    static QString folderFs(const QString& remote, const QString& path);
    static QString destinationPath(const FileItem& target, const QString& name);
    // Why a name cannot name one entry of a folder; empty when it can.
    static QString nameProblem(const QString& name);
    // Whether a new entry `name` in the folder `parentPath` of `remote` would meet one that rclone already
    // has there (one stat request; on storage that ignores letter case it finds "A.txt" for "a.txt").
    // The entry `ownName`, the one being renamed, does not count; `unknown` when rclone could not tell.
    enum class NameCheck { free, taken, unknown };
    static QCoro::Task<NameCheck> checkName(QString remote, QString parentPath, QString name, QString ownName);
    // Makes the folder `name` in `parentPath` of `remote` and waits for rclone (no job), for a picker that
    // goes on from the new folder: whether it stands, and when not, why in rclone's words.
    static QCoro::Task<API::MakeFolderReply> makeFolder(QString remote, QString parentPath, QString name);

    // Why an item would not be copied or moved into `target` (none when it would). An item already in
    // the folder is left out without being an error.
    enum class PutRefusal { none, noRemote, movedRoot, badName, intoItself, alreadyThere };
    static PutRefusal putRefusal(const FileItem& item, const FileItem& target, bool move);
    // The name an item takes inside the folder it goes into.
    static QString landingName(const FileItem& item);

    // The items that would land on a name `target` already holds: a copy or move of them replaces that
    // file, or merges into that folder and replaces its files of the same names. Only items that would
    // go at all are looked at, in their order. One listing of `target`; when it fails none is taken, so
    // the put goes as it would have without asking.
    static QCoro::Task<QList<FileItem>> takenItems(QList<FileItem> items, FileItem target, bool move);
};
