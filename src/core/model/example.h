#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One suggested value of a back-end option.
struct Example {
    QString value;
    QString help;
    // From rclone 1.72 an example may belong to some providers only ("AWS,Ceph", "!AWS"), like options.
    std::optional<QString> provider;

    // Throws JsonTypeError when "Value" or "Help" is missing or not a text.
    static Example fromJson(const QJsonObject& json);

    bool operator==(const Example&) const = default;
};
