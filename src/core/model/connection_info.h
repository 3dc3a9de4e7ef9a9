#pragma once

#include "core/settings/data_protection.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// The eight stored fields of a connection, in their stored order.
struct ConnectionFields {
    static inline const QString kDefaultAddress = QStringLiteral("http://127.0.0.1:5572");

    bool isInternal = false;
    QString displayName;
    QString remoteAddress = kDefaultAddress;
    QString userName;
    QString password;
    bool useAccount = true;
    QString os;
    QString rcloneVersion;

    bool operator==(const ConnectionFields& other) const = default;
};

// One rclone instance in remote-control mode that the program can talk to.
//
// Beside the eight stored fields it carries the editable texts of four of them, which the connection
// editor binds to. While a record is edited those texts are what counts: the version check reads
// them, and serialising copies them into the fields first.
//
// `os` is read through os() and written through setOs(), which gives every record the program's name
// of the system.
class ConnectionInfo : public ConnectionFields {
public:
    using Fields = ConnectionFields;
    static inline const QString kEmbeddedName = QStringLiteral("Embedded Rclone"); // a stored identifier

    ConnectionInfo() : ConnectionInfo(Fields{}) {}
    explicit ConnectionInfo(Fields fields);

    // The other record's stored fields, with edit texts made afresh from them (and its password that
    // could not be opened, which stays with the record).
    static ConnectionInfo copy(const ConnectionInfo& other)
    {
        ConnectionInfo c(other.fields());
        c._unopened = other._unopened;
        return c;
    }

    const Fields& fields() const { return *this; }

    const QString& os() const { return Fields::os; }
    // rclone says "darwin" where the program says "macos".
    void setOs(const QString& os);

    // The editable texts.
    QString displayNameText;
    QString remoteAddressText;
    QString userNameText;
    QString passwordText;

    // Copies the four edit texts into their fields.
    void commitTexts();

    // The stored form as compact JSON text, keys in their fixed order; the password is only ever
    // written sealed (`protectedPassword`), `password` stays empty. Commits the edit texts first.
    // Throws std::runtime_error when the password cannot be sealed.
    QString toJson();
    // The record for the program log: the stored form without either password value.
    QString toLogText() const;
    // A stored entry for the program log, without either password value.
    static QString toLogText(const QString& storedText);

    // Reads a stored entry. An entry named "Embedded Rclone" is always the internal one. Throws
    // std::invalid_argument when a value has the wrong type.
    static ConnectionInfo fromJson(const QJsonObject& json);
    static ConnectionInfo fromJsonText(const QString& text);

    // Eight-field equality; the edit texts take no part.
    bool operator==(const ConnectionInfo& other) const { return fields() == other.fields(); }

    // A stored password that could not be opened (the key is gone or another): the record reads with an
    // empty password, and its stored form keeps the sealed text as it was, so that the old key, put
    // back, opens it again. A password entered afterwards takes its place.
    struct UnopenedPassword {
        QString sealed;
        DataProtection::Failure why;
    };
    const std::optional<UnopenedPassword>& unopenedPassword() const { return _unopened; }
    // The connection needs its password, and the stored one cannot be opened while no other has been
    // entered: its requests would go out with an empty password, so it is not to be used.
    bool lacksItsPassword() const { return _unopened && useAccount && password.isEmpty() && passwordText.isEmpty(); }

private:
    std::optional<UnopenedPassword> _unopened;
};

size_t qHash(const ConnectionInfo& info, size_t seed = 0);
