#include "view/explorer/local_file_transfer.h"

#include "controller/connections/connection_controller.h"
#include "controller/files/file_operation.h"
#include "controller/program/settings_controller.h"
#include "util/file_picker.h"

bool LocalFileTransfer::isAvailable()
{
    return ConnectionController::instance().selectedIsInternal();
}

QCoro::Task<> LocalFileTransfer::uploadFilesLocalRclone(QWidget* context, FileItem target)
{
    const QString initial =
        FileOperation::existingLocalFolder(SettingsController::instance().value().defaultUploadFolder)
            .value_or(QString());
    QStringList files = FilePicker::instance().openFiles(context, QStringLiteral("Select files to upload"), initial);
    if (files.isEmpty())
        co_return;
    co_await FileOperation::uploadFiles(std::move(target), std::move(files));
}

QCoro::Task<> LocalFileTransfer::downloadFilesLocalRclone(QWidget* context, QList<FileItem> items)
{
    QString folder = FileOperation::existingLocalFolder(SettingsController::instance().value().defaultDownloadFolder)
                         .value_or(QString());
    if (folder.isEmpty())
        folder = FilePicker::instance().openFolder(context, QString(), QString());
    if (folder.isEmpty())
        co_return;
    co_await FileOperation::downloadFiles(std::move(items), std::move(folder));
}
