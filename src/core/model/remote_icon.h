#pragma once

#include <QString>

#include <optional>

// The icons of remotes and local roots. Which icon a remote shows is decided by its back-end type
// and, for S3 and Koofr, its provider; each icon has a file name under kAssetFolder. The interface draws
// the picture of a file name (util/remote_icon_painter.h).
class RemoteIcon {
public:
    static inline const QString kAssetFolder = QStringLiteral("assets/images/remote_icons/");

    // The icon file of a remote: "local.png" for local roots and nameless items, otherwise by the
    // lower-cased type, with the provider (matched exactly) first for "s3" and "koofr". Nothing for a
    // type the program has no icon for.
    static std::optional<QString> fileName(const QString& remoteName, const QString& type, bool isLocal,
                                           const std::optional<QString>& provider);
};
