#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// One configured remote, or one local root of the explorer, with the icon file every view shows for it.
// Two items are the same remote when name and type agree, whatever their options.
class RemoteItem {
public:
    struct Named {
        bool isLocal = false;
        QString path = QString();
        std::optional<QString> provider = std::nullopt;
        std::optional<QJsonObject> options = std::nullopt;
    };

    RemoteItem(QString remoteName, QString type);
    RemoteItem(QString remoteName, QString type, Named named);

    QString remoteName; // without the trailing colon; for a local root the root ("/", "C:/")
    QString type;       // rclone back-end type; empty when the configuration has none
    bool isLocal = false;
    QString path;                       // start path inside the root
    std::optional<QString> provider;    // the remote's "provider" option
    std::optional<QJsonObject> options; // config/get's reply plus "remoteName" (option values are secret)

    // Nothing for a type the program has no icon for; the interface draws the picture of the file
    // (getIconImage in util/remote_icon_painter.h).
    std::optional<QString> iconFileName() const;
    // The "dropbox_business" option, which tells the listing to address a Dropbox Business root.
    std::optional<QJsonValue> getOption() const;
    // "RemoteItem: name (type)"
    QString toString() const;

    bool operator==(const RemoteItem& other) const { return remoteName == other.remoteName && type == other.type; }
};

size_t qHash(const RemoteItem& item, size_t seed = 0);
