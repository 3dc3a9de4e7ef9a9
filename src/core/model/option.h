#pragma once

#include "core/model/example.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One option of a storage back end as config/providers describes it, with the value the user enters
// in the new-remote wizard. The value text may be secret (IsPassword): it is never logged.
class Option {
public:
    QString name;
    QString fieldName;
    QString help; // line breaks replaced by blanks
    std::optional<QString> groups;
    std::optional<QString> provider; // "AWS,Ceph" applies to those, "!AWS,Ceph" to all others
    bool required = false;
    bool isPassword = false;
    std::optional<bool> sensitive; // rclone's own mark of a value that is not to be shown; older ones send none
    bool advanced = false;
    QString type;
    QString defaultStr; // rclone's display of its default: sizes and durations may be rounded ("4.656Gi")
    // rclone's default in a form rclone reads back as the same value (a text, or a bool); none where the
    // display text is all rclone gave or the value has no such text here.
    std::optional<QString> exactDefault;
    std::optional<QList<Example>> examples; // an empty list when rclone sends none
    QString valueText;                      // what the wizard's field holds; starts as defaultStr
    int hide = 0;                           // rclone's visibility bits: 1 command line, 2 configurator

    // rclone's own configurator neither asks for nor writes such an option (internal state, tokens of
    // a back end's own making); the wizard leaves it alone too.
    bool isHiddenFromConfigurator() const { return (hide & 2) != 0; }

    // The value is a secret and its field is masked: a password, a value rclone marks sensitive, or,
    // from an rclone that marks none, one named as keys, tokens and secrets are.
    bool holdsSecret() const;
    static bool isNamedLikeSecret(const QString& name);

    // Throws JsonTypeError on a missing or mistyped key.
    static Option fromJson(const QJsonObject& json);
    // Every field of `other`, but the value text made afresh from the default.
    static Option copy(const Option& other);
};
