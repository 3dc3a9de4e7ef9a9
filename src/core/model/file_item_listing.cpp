#include "core/model/file_item_listing.h"

#include "core/model/listing_json_reader.h"

QList<FileItem> FileItemListing::parseReply(const QByteArray& body, const FileItem& folder)
{
    return parseReply(body, folder, folder.remote());
}

QList<FileItem> FileItemListing::parseReply(const QByteArray& body, const FileItem& folder,
                                            const std::optional<QString>& remote)
{
    return ListingJsonReader(body).readEntries(folder, remote);
}
