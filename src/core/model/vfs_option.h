#pragma once

#include "core/json/json_body.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The file-cache (VFS) options of a mount request, under rclone's own key names.
struct VFSOption {
    bool ReadOnly = false;
    qint64 DirCacheTime = 0; // nanoseconds
    QString CacheMode;       // "off", "minimal", "writes" or "full"
    qint64 CacheMaxAge = 0;  // nanoseconds
    qint64 CacheMaxSize = 0; // bytes; -1 means no limit
    qint64 DirPerms = 0;
    qint64 FilePerms = 0;

    // What the mount dialog's fields edit: the decimal texts of the five integers.
    QString cacheMaxAgeText;
    QString cacheMaxSizeText;
    QString dirCacheTimeText;
    QString dirPermsText;
    QString filePermsText;

    // Reads rclone's "vfs" option block. ReadOnly and the five integers must be present with their
    // types. Throws JsonTypeError on a wrong type.
    static VFSOption fromJson(const QJsonObject& json);

    // rclone 1.60 reports the cache mode as a number, newer versions as its name.
    static QString cacheModeName(const QJsonValue& value);

    // The seven fields and fresh decimal texts made from the integers.
    VFSOption copy() const;

    // The request's "vfsOpt" from the edited texts (a text that is not a number throws
    // std::invalid_argument): CacheMode, CacheMaxSize, CacheMaxAge, DirCacheTime, ReadOnly, and FilePerms and
    // DirPerms when the connected rclone does not run on Windows.
    JsonBody toRequest(const QString& cacheMode, bool windowsConnection) const;

    bool operator==(const VFSOption&) const = default;

private:
    void resetTexts();
};
