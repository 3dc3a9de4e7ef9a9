#pragma once

#include "core/model/file_item.h"

#include <QCoroTask>
#include <QList>

class QWidget;

// Upload and download between the explorer and this machine's files, with the native pickers
// (FilePicker::instance(), which tests replace). Meant for the embedded rclone, which sees the same
// files as the program.
class LocalFileTransfer {
public:
    LocalFileTransfer() = delete;

    // Whether the selected connection is the embedded rclone: another rclone does not see this
    // machine's files, so uploads, downloads and drops of local files are refused there.
    static bool isAvailable();

    // "Select files to upload", starting in the setting defaultUploadFolder when it names an existing
    // folder; the picked files are copied into `target`. A cancelled picker sends nothing.
    static QCoro::Task<> uploadFilesLocalRclone(QWidget* context, FileItem target);
    // Into the setting defaultDownloadFolder when it names an existing folder, else into the folder the
    // picker gives. A cancelled picker sends nothing.
    static QCoro::Task<> downloadFilesLocalRclone(QWidget* context, QList<FileItem> items);
};
