#pragma once

#include "core/model/file_item.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The listing reader's work done with simdjson's DOM parser, for the benchmark that weighs the two: the
// same entries, built the same way (shared MIME types and path prefixes), with the same checks of each
// key. It differs where simdjson does: integers beyond 64 bits, lone surrogate escapes and bytes that
// are not UTF-8 fail the whole reply. `warm` reuses one parser across calls (from one thread only)
// instead of a fresh one per reply.
class SimdjsonListingReader {
public:
    explicit SimdjsonListingReader(QByteArrayView json, bool warm = false) : _json(json), _warm(warm) {}

    // As ListingJsonReader::readEntries.
    QList<FileItem> readEntries(const FileItem& folder, const std::optional<QString>& remote);

private:
    class Reader; // the parse itself, which needs simdjson's types
    // One entry's fields as read, for the entry's own representation.
    struct Fields {
        std::optional<QString> id;
        std::optional<QString> displayName;
        std::optional<bool> dirty;
        bool isDir = false;
        QString mimeType;
        QByteArray modTime;
        QString name;
        QString path; // the whole path, or with pathIsPrefix its part before the name
        bool pathIsPrefix = false;
        qint64 size = 0;
    };
    static FileItem makeEntry(Fields&& fields, const FileItem& folder, const std::optional<QString>& remote);

    QByteArrayView _json;
    bool _warm = false;
};
