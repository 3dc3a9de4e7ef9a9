#pragma once

#include "core/model/file_item.h"

#include <QList>
#include <QString>

#include <optional>

class QMimeData;

// The rules behind every way of putting explorer items into a folder (a drop, a paste by key or from a
// menu) and the drop targets' acceptance test. Pure rules: no dialogs, no requests.
class DropDecision {
public:
    DropDecision() = delete;

    enum class Operation { copy, move };

    // Where an item stands relative to a folder it might be put into.
    enum class Placement {
        otherRemote,  // the folder is on another remote (or local root)
        itself,       // the folder is the item
        alreadyThere, // the folder already holds the item
        inside,       // the folder lies inside the item
        elsewhere,    // another place on the same remote
    };

    // The folder that takes the items: the target when it is a folder, otherwise the folder it was
    // listed from; none when a file target has no parent.
    static std::optional<FileItem> targetFolder(const FileItem& target);

    // A plain drop moves within one remote and copies between remotes; Ctrl turns either into the other.
    static Operation dropOperation(const std::optional<QString>& sourceRemote,
                                   const std::optional<QString>& targetRemote, bool ctrlHeld);
    // What a drop or keyboard paste does: the first item's remote against the folder's for a drop; the
    // clipboard's cut flag for a keyboard paste, whatever Ctrl does.
    static Operation decide(const QList<FileItem>& items, const FileItem& folder, bool ctrlHeld, bool isKeyPaste,
                            bool isCut);

    // The folder's name in the confirmation question: the remote (or drive) for a root, otherwise the
    // display name, or the name when it has none (the last part of its path when that is empty too).
    static QString targetLabel(const FileItem& folder);

    static Placement placement(const FileItem& item, const FileItem& folder);
    // The same on paths alone, for items and folders known to share a remote.
    static Placement pathPlacement(const QString& itemPath, const QString& folderPath);

    // Whether `target` may take the dragged items: a folder other than the "." and ".." rows; on another
    // remote than the first item's always; on the same remote only when no item is the folder itself,
    // lies directly in it already, or holds it.
    static bool checkDropAcceptance(const QList<FileItem>& items, const FileItem& target);
    // The same for a drag's data; data that did not come from an explorer drag is refused.
    static bool checkDropAcceptance(const QMimeData* data, const FileItem& target);
};
