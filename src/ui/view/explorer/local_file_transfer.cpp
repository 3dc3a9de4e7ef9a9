#include "ui/view/explorer/local_file_transfer.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/files/file_operation.h"
#include "core/controller/program/settings_controller.h"
#include "ui/util/file_picker.h"
#include "ui/view/explorer/replace_question.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// A file or folder of this machine as the explorer lists it below the local root.
FileItem localItem(const QString& path, bool isDir)
{
    QString below = path;
    while (below.startsWith(u'/'))
        below.remove(0, 1);
    const QFileInfo info(path);
    return FileItem(isDir, QString(), QString(), info.fileName(), below, isDir ? -1 : info.size(),
                    {.remote = QStringLiteral("/")});
}

} // namespace

bool LocalFileTransfer::isAvailable()
{
    return ConnectionController::instance().selectedIsInternal();
}

QCoro::Task<> LocalFileTransfer::uploadFilesLocalRclone(QWidget* context, FileItem target)
{
    const QString initial =
        FileOperation::existingLocalFolder(SettingsController::instance().value().defaultUploadFolder)
            .value_or(QString());
    QStringList files = FilePicker::pickFiles(context, QStringLiteral("Select files to upload"), initial);
    if (files.isEmpty())
        co_return;
    QList<FileItem> picked;
    for (const QString& file : std::as_const(files))
        picked.append(localItem(file, false));
    const QList<FileItem> going = co_await ReplaceQuestion::keepWanted(context, picked, target, false);
    QStringList uploading;
    for (qsizetype i = 0; i < picked.size(); ++i) {
        const QString path = picked[i].path();
        if (std::any_of(going.begin(), going.end(), [&path](const FileItem& g) { return g.path() == path; }))
            uploading.append(files[i]);
    }
    if (uploading.isEmpty())
        co_return;
    co_await FileOperation::uploadFiles(std::move(target), std::move(uploading));
}

QCoro::Task<> LocalFileTransfer::downloadFilesLocalRclone(QWidget* context, QList<FileItem> items)
{
    QString folder = FileOperation::existingLocalFolder(SettingsController::instance().value().defaultDownloadFolder)
                         .value_or(QString());
    if (folder.isEmpty())
        folder = FilePicker::pickFolder(context, QString());
    if (folder.isEmpty())
        co_return;
    QList<FileItem> going =
        co_await ReplaceQuestion::keepWanted(context, std::move(items), localItem(folder, true), false);
    if (going.isEmpty())
        co_return;
    co_await FileOperation::downloadFiles(std::move(going), std::move(folder));
}
