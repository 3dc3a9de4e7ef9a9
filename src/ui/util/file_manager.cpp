#include "ui/util/file_manager.h"

#include "core/base/common.h"
#include "core/model/file_item.h"

#include <QDesktopServices>
#include <QUrl>

bool openInFileManager(const QString& remote, const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileManagerTarget(remote, path)));
}

bool openInFileManager(const FileItem& item)
{
    return openInFileManager(item.remote().value_or(QString()), item.path());
}
