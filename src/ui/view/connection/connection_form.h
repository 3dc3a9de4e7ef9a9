#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// What the connection editor holds while the user types: the four texts, the account switch, and
// whether the texts in front of the user are the ones the last successful test used. It knows
// nothing of widgets, so the editor's rules can be checked on their own.
class ConnectionForm {
public:
    enum class Field { displayName, remoteAddress, userName, password };
    static constexpr std::array<Field, 4> kFields{Field::displayName, Field::remoteAddress, Field::userName,
                                                  Field::password};

    // Why Save refuses, in the order the checks run.
    enum class SaveRefusal { none, notTested, emptyDisplayName, reservedDisplayName, duplicateDisplayName };

    struct Values {
        QString displayName;
        QString remoteAddress;
        QString userName;
        QString password;
        bool useAccount = true;
    };

    // A new connection when originalDisplayName is absent; otherwise the edit of the connection of
    // that name.
    explicit ConnectionForm(Values initial, std::optional<QString> originalDisplayName = std::nullopt);

    const Values& values() const { return _values; }
    QString text(Field field) const;
    // A text that really changes voids the last test.
    void setText(Field field, const QString& text);
    bool useAccount() const { return _values.useAccount; }
    // The account switch does not void the test: the texts that were tested are still there.
    void setUseAccount(bool on) { _values.useAccount = on; }

    bool isConnectionTested() const { return _tested; }
    void setConnectionTested(bool tested) { _tested = tested; }

    bool isEditMode() const { return _original.has_value(); }
    QString originalDisplayName() const { return _original.value_or(QString()); }

    // The "required" hint under a field; a hint only, Save enforces the display name alone.
    bool showsRequiredHint(Field field) const { return text(field).isEmpty(); }

    // The first reason, if any, why Save must not store the form. externalNames are the display
    // names of the external connections, in list order.
    SaveRefusal saveRefusal(const QStringList& externalNames) const;

    // True when the user name and password would cross the network unencrypted: an account over
    // plain http to a host that is not this machine.
    bool sendsCredentialsInClear() const { return sendsCredentialsInClear(_values.remoteAddress, _values.useAccount); }
    static bool sendsCredentialsInClear(const QString& address, bool useAccount);

    // Exact, case-sensitive match against the external connections' names, untrimmed.
    static bool isDuplicateDisplayName(const QString& displayName, const QStringList& externalNames);
    // The embedded rclone's stored name, in any letter case: an external connection of that name
    // would share the embedded one's saved jobs.
    static bool isReservedDisplayName(const QString& displayName);

    static bool isLocalHost(const QString& host);

private:
    Values _values;
    std::optional<QString> _original;
    bool _tested = false;
};
