#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <stdexcept>

// One rclone instance in remote-control mode that the program can talk to.
//
// Beside the eight stored fields it carries the editable texts of four of them, which the connection
// editor binds to. While a record is edited those texts are what counts: the version check reads
// them, and serialising copies them into the fields first.
class ConnectionInfo {
public:
    static inline const QString kEmbeddedName = QStringLiteral("Embedded Rclone"); // a stored identifier
    static inline const QString kDefaultAddress = QStringLiteral("http://127.0.0.1:5572");

    struct Fields {
        bool isInternal = false;
        QString displayName;
        QString remoteAddress = kDefaultAddress;
        QString userName;
        QString password;
        bool useAccount = true;
        QString os;
        QString rcloneVersion;
    };

    ConnectionInfo() : ConnectionInfo(Fields{}) {}
    explicit ConnectionInfo(Fields fields);

    // The other record's stored fields, with edit texts made afresh from them.
    static ConnectionInfo copy(const ConnectionInfo& other) { return ConnectionInfo(other.fields()); }

    Fields fields() const;

    bool isInternal = false;
    QString displayName;
    QString remoteAddress = kDefaultAddress;
    QString userName;
    QString password;
    bool useAccount = true;
    QString rcloneVersion;

    const QString& os() const { return _os; }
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
    bool operator==(const ConnectionInfo& other) const;

private:
    QString _os;
};

size_t qHash(const ConnectionInfo& info, size_t seed = 0);
