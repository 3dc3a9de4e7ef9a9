#pragma once

#include <QImage>
#include <QString>

#include <optional>

// The icons of remotes and local roots. Which icon a remote shows is decided by its back-end type
// and, for S3 and Koofr, its provider; each icon has a file name under kAssetFolder, and the image
// itself is drawn by the program: a tile in the icon's own colour with its initials.
class RemoteIcon {
public:
    static inline const QString kAssetFolder = QStringLiteral("assets/images/remote_icons/");

    // The icon file of a remote: "local.png" for local roots and nameless items, otherwise by the
    // lower-cased type, with the provider (matched exactly) first for "s3" and "koofr". Nothing for a
    // type the program has no icon for.
    static std::optional<QString> fileName(const QString& remoteName, const QString& type, bool isLocal,
                                           const std::optional<QString>& provider);

    // The icon of that file at `size` logical pixels; made once per file and size.
    static QImage image(const QString& fileName, int size);
};
