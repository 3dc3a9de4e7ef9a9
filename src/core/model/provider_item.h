#pragma once

#include "core/model/option.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// rclone's description of one storage back end (config/providers), as the new-remote wizard shows it.
class ProviderItem {
public:
    QString name; // the back-end type ("s3", "drive", ...)
    QString description;
    QString prefix;
    QList<Option> options;

    // Parses one description; an S3 remote must name its provider, and Dropbox gets the program's own
    // "dropbox_business" option at the end. Throws JsonTypeError on a missing or mistyped key.
    static ProviderItem fromJson(const QJsonObject& json);
    // For the wizard: its edits never touch the loaded descriptions.
    static ProviderItem copy(const ProviderItem& other);

    // The value text of the first "provider" option; empty without one.
    QString providerValue() const;
};
