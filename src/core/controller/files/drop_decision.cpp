#include "core/controller/files/drop_decision.h"

#include "core/model/file_item_mime_data.h"
#include "core/paths/rclone_path.h"

namespace {

// Paths are compared without the slashes a caller may have put around them.
QString trimmedPath(const QString& path)
{
    qsizetype begin = 0;
    qsizetype end = path.size();
    while (begin < end && path[begin] == u'/')
        ++begin;
    while (end > begin && path[end - 1] == u'/')
        --end;
    return path.mid(begin, end - begin);
}

} // namespace

std::optional<FileItem> DropDecision::targetFolder(const FileItem& target)
{
    if (target.isDir())
        return target;
    return target.parent();
}

DropDecision::Operation DropDecision::dropOperation(const std::optional<QString>& sourceRemote,
                                                    const std::optional<QString>& targetRemote, bool ctrlHeld)
{
    const bool sameRemote = sourceRemote == targetRemote;
    return sameRemote == ctrlHeld ? Operation::copy : Operation::move;
}

DropDecision::Operation DropDecision::decide(const QList<FileItem>& items, const FileItem& folder, bool ctrlHeld,
                                             bool isKeyPaste, bool isCut)
{
    if (isKeyPaste)
        return isCut ? Operation::move : Operation::copy;
    const std::optional<QString> sourceRemote = items.isEmpty() ? std::nullopt : items.first().remote();
    return dropOperation(sourceRemote, folder.remote(), ctrlHeld);
}

QString DropDecision::targetLabel(const FileItem& folder)
{
    // A folder a tab starts in (the home folder of the local tab) carries no parent either: only a
    // folder at the top of its remote is named by the remote.
    const QString path = trimmedPath(folder.path());
    if (path.isEmpty())
        return folder.remote().value_or(QString());
    const QString name = folder.displayName().value_or(folder.name());
    return name.isEmpty() ? path.section(u'/', -1) : name;
}

DropDecision::Placement DropDecision::pathPlacement(const QString& itemPath, const QString& folderPath)
{
    const QString item = trimmedPath(itemPath);
    const QString folder = trimmedPath(folderPath);
    if (item == folder)
        return Placement::itself;
    // Everything on a remote lies inside its root.
    if (item.isEmpty() || folder.startsWith(item + u'/'))
        return Placement::inside;
    if (getParentPath(item) == folder)
        return Placement::alreadyThere;
    return Placement::elsewhere;
}

DropDecision::Placement DropDecision::placement(const FileItem& item, const FileItem& folder)
{
    if (item.remote() != folder.remote())
        return Placement::otherRemote;
    return pathPlacement(item.path(), folder.path());
}

bool DropDecision::checkDropAcceptance(const QList<FileItem>& items, const FileItem& target)
{
    if (!target.isDir() || items.isEmpty())
        return false;
    if (target.name() == u".." || target.name() == u".")
        return false;
    if (items.first().remote() != target.remote())
        return true;
    for (const FileItem& item : items) {
        if (pathPlacement(item.path(), target.path()) != Placement::elsewhere)
            return false;
    }
    return true;
}

bool DropDecision::checkDropAcceptance(const QMimeData* data, const FileItem& target)
{
    return checkDropAcceptance(FileItemMimeData::itemsOf(data), target);
}
