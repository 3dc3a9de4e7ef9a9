#pragma once

#include "core/model/file_item.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The entries of one folder as a listing found them, or why the listing failed. A failed listing has
// no entries, so callers that only want the list need not look at the error; callers that show the
// folder can tell a failure from an empty folder.
struct FileItemListing {
    QList<FileItem> items;
    QString error; // empty when the listing succeeded

    bool ok() const { return error.isEmpty(); }

    // The entries of an operations/list reply body, in reply order: each gets its Path as ID when it has
    // none, `folder`'s Remote and `folder` as Parent. Throws JsonTypeError when the body is not JSON, has
    // no "list" array, or an entry does not convert.
    static QList<FileItem> parseReply(const QByteArray& body, const FileItem& folder);
    // The same with the folder's Remote taken beforehand, for parsing on another thread while the
    // interface thread may change the folder.
    static QList<FileItem> parseReply(const QByteArray& body, const FileItem& folder,
                                      const std::optional<QString>& remote);
};
