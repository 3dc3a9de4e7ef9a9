#include "ui/util/file_manager.h"

#include "core/base/common.h"
#include "core/model/file_item.h"

#include <QDesktopServices>
#include <QUrl>

void openInFileManager(const QString& remote, const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileManagerTarget(remote, path)));
}

void openInFileManager(const FileItem& item)
{
    openInFileManager(item.remote().value_or(QString()), item.path());
}
