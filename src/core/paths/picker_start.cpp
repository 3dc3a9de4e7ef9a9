#include "core/paths/picker_start.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString& lastChosen()
{
    static QString folder;
    return folder;
}

// The folder `path` names, or whose file it names; empty when there is none on this machine.
QString existingFolderOf(const QString& path)
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return {};
    const QFileInfo info(path);
    if (info.isDir())
        return QDir::cleanPath(info.absoluteFilePath());
    if (info.isFile() && info.dir().exists())
        return QDir::cleanPath(info.absolutePath());
    return {};
}
} // namespace

QString PickerStart::folderFor(const QString& requested)
{
    if (QString folder = existingFolderOf(requested); !folder.isEmpty())
        return folder;
    if (QString folder = existingFolderOf(lastChosen()); !folder.isEmpty())
        return folder;
    return QDir::homePath();
}

QString PickerStart::savePathFor(const QString& suggested)
{
    if (!suggested.isEmpty() && !QDir::isRelativePath(suggested) && QFileInfo(suggested).dir().exists())
        return suggested;
    const QString name = QFileInfo(suggested).fileName();
    const QString folder = folderFor();
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

void PickerStart::remember(const QString& chosen, bool isFolder)
{
    if (chosen.isEmpty())
        return;
    const QString folder = isFolder ? chosen : QFileInfo(chosen).absolutePath();
    if (!QDir::isRelativePath(folder))
        lastChosen() = QDir::cleanPath(folder);
}

QString PickerStart::last()
{
    return lastChosen();
}

void PickerStart::forgetLast()
{
    lastChosen().clear();
}
