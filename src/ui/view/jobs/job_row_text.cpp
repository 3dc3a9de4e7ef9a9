#include "ui/view/jobs/job_row_text.h"

#include "core/paths/rclone_path.h"
#include "core/text/file_size_formatter.h"

namespace {
QString withoutLeadingColon(const QString& text)
{
    return text.startsWith(QLatin1Char(':')) ? text.mid(1) : text;
}
} // namespace

QString displaySpeed(double bytesPerSecond)
{
    // The sizes beside it, the history and the explorer write their units and numbers this way.
    return FileSizeFormatter::readableFileSize(bytesPerSecond) + QStringLiteral("/s");
}

QString jobRowSrcRemotePath(const QString& jobTypeName, const QString& srcRemotePath, const QString& fileName,
                            bool isChild)
{
    const QString src = withoutLeadingColon(srcRemotePath);
    if (!isChild)
        return src;
    if (jobTypeName == QLatin1String("Upload"))
        return pathBaseName(fileName);
    return removePrefix(src, fileName);
}

QString jobRowDstRemotePath(const QString& jobTypeName, const QString& dstRemotePath, const QString& fileName,
                            bool isChild)
{
    const QString dst = withoutLeadingColon(dstRemotePath);
    if (jobTypeName == QLatin1String("Download"))
        return isChild ? pathBaseName(dst) : getParentPath(dst);
    // A rename's row names the item under its new name; its file rows, the name each file has now.
    if (jobTypeName == QLatin1String("Rename")) {
        if (!isChild)
            return dst;
        // At a remote's root the name follows the remote's colon.
        const QString name = pathBaseName(dst);
        const qsizetype colon = name.indexOf(QLatin1Char(':'));
        return colon >= 0 && !isLocalFs(dst) ? name.mid(colon + 1) : name;
    }
    if (!isChild)
        return dst;
    if (jobTypeName == QLatin1String("Delete"))
        return QStringLiteral("(Delete)");
    if (jobTypeName == QLatin1String("Copy") || jobTypeName == QLatin1String("Move") ||
        jobTypeName == QLatin1String("Upload"))
        return QStringLiteral("(New)");
    return removePrefix(dst, fileName);
}
