#include "util/rclone_path.h"

#include <QDir>
#include <QStandardPaths>

QString getDefaultLogFolderPath()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath() + QStringLiteral("/Documents");
    return QDir::toNativeSeparators(docs);
}
