#pragma once

#include <QJsonObject>
#include <QString>

// One suggested value of a back-end option.
struct Example {
    QString value;
    QString help;

    // Throws JsonTypeError when "Value" or "Help" is missing or not a text.
    static Example fromJson(const QJsonObject& json);

    bool operator==(const Example&) const = default;
};
