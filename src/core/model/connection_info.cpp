/*
 * Turns connection records into stored JSON and back, and into a form fit for the log. On the way
 * out the edit texts are committed and the password is sealed; on the way in the sealed text is
 * opened, or kept aside when that fails. Both directions share the _unopened state, which lets a
 * record be loaded and saved again without losing a password this account cannot read.
 */
#include "core/model/connection_info.h"

#include "core/json/json_body.h"
#include "core/log/program_log.h"
#include "core/settings/data_protection.h"

#include <QHash>

using namespace Qt::StringLiterals;
#include <QJsonDocument>

namespace {

const QString kProtectedPassword = QStringLiteral("protectedPassword");
const QString kPassword = QStringLiteral("password");

// The order of the add calls is the stored key order. The password is a parameter so that no
// caller writes c.password by accident; both pass an empty one.
JsonBody publicFields(const ConnectionInfo& c, const QString& password)
{
    JsonBody body;
    body.add(QStringLiteral("isInternal"), c.isInternal)
        .add(QStringLiteral("displayName"), c.displayName)
        .add(QStringLiteral("remoteAddress"), c.remoteAddress)
        .add(QStringLiteral("userName"), c.userName)
        .add(kPassword, password)
        .add(QStringLiteral("useAccount"), c.useAccount)
        .add(QStringLiteral("os"), c.os())
        .add(QStringLiteral("rcloneVersion"), c.rcloneVersion);
    return body;
}

QString readString(const QJsonObject& json, const QString& key, const QString& fallback = {})
{
    const QJsonValue v = json.value(key);
    // Only an absent key gets the fallback. A JSON null is present, so it throws like any other
    // wrong type.
    if (v.isUndefined())
        return fallback;
    if (!v.isString())
        throw std::invalid_argument((u"ConnectionInfo: "_s + key + u" is not a text"_s).toStdString());
    return v.toString();
}

bool readBool(const QJsonObject& json, const QString& key, bool fallback)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined())
        return fallback;
    if (!v.isBool())
        throw std::invalid_argument((u"ConnectionInfo: "_s + key + u" is not a boolean"_s).toStdString());
    return v.toBool();
}

} // namespace

// The base is initialised before the members, so the texts can be copied from fields already
// filled from f.
ConnectionInfo::ConnectionInfo(Fields f)
    : Fields(std::move(f)), displayNameText(displayName), remoteAddressText(remoteAddress), userNameText(userName),
      passwordText(password)
{
    setOs(Fields::os);
}

void ConnectionInfo::setOs(const QString& os)
{
    Fields::os = os == u"darwin" ? QStringLiteral("macos") : os;
}

void ConnectionInfo::commitTexts()
{
    displayName = displayNameText;
    remoteAddress = remoteAddressText;
    userName = userNameText;
    password = passwordText;
}

QString ConnectionInfo::toJson()
{
    // Must come first: the password just typed is in passwordText until then, and the test below
    // reads the field.
    commitTexts();
    JsonBody body = publicFields(*this, QString());
    if (!password.isEmpty()) {
        const auto sealed = DataProtection::protect(password.toUtf8());
        if (!sealed)
            throw std::runtime_error("the password could not be protected");
        body.add(kProtectedPassword, QString::fromLatin1(sealed->toBase64()));
        _unopened.reset(); // replaced by the password entered
    } else if (_unopened) {
        // The sealed text goes back unchanged, as there is no plain password to seal anew.
        body.add(kProtectedPassword, _unopened->sealed);
    }
    return QString::fromUtf8(body.toJson());
}

QString ConnectionInfo::toLogText() const
{
    // Edit texts not yet committed do not show here.
    return QString::fromUtf8(publicFields(*this, QString()).toJson());
}

QString ConnectionInfo::toLogText(const QString& storedText)
{
    // Text that does not parse gives an empty object and so "{}", with no exception, unlike
    // fromJsonText.
    QJsonObject json = QJsonDocument::fromJson(storedText.toUtf8()).object();
    json.remove(kPassword);
    json.remove(kProtectedPassword);
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

ConnectionInfo ConnectionInfo::fromJson(const QJsonObject& stored)
{
    QJsonObject json = stored;
    // Done on a copy before the fields are read, so the name overrides whatever isInternal was
    // stored.
    if (json.value(QStringLiteral("displayName")).toString() == kEmbeddedName)
        json.insert(QStringLiteral("isInternal"), true);
    Fields f;
    f.isInternal = readBool(json, QStringLiteral("isInternal"), false);
    f.displayName = readString(json, QStringLiteral("displayName"));
    // The default stands in for a missing address only; one stored as empty stays empty.
    f.remoteAddress = readString(json, QStringLiteral("remoteAddress"), kDefaultAddress);
    f.userName = readString(json, QStringLiteral("userName"));
    f.useAccount = readBool(json, QStringLiteral("useAccount"), true);
    f.os = readString(json, QStringLiteral("os"));
    f.rcloneVersion = readString(json, QStringLiteral("rcloneVersion"));
    // A sealed password wins: the clear one is read only if this is missing or empty.
    const QString sealed = readString(json, kProtectedPassword);
    DataProtection::Failure why = DataProtection::Failure::notOpened;
    std::optional<UnopenedPassword> unopened;
    if (sealed.isEmpty()) {
        // Written in clear by an older version; the next save seals it.
        f.password = readString(json, kPassword);
    } else if (const auto plain = DataProtection::unprotect(QByteArray::fromBase64(sealed.toLatin1()), &why)) {
        f.password = QString::fromUtf8(*plain);
    } else {
        // Failing to open the password does not fail the load; the record comes back with the
        // reason attached.
        appLogWarning(
            QStringLiteral("The password of connection \"%1\" cannot be read on this account").arg(f.displayName));
        unopened = UnopenedPassword{sealed, why};
    }
    // The constructor also fills the edit texts and turns a stored "darwin" into "macos".
    ConnectionInfo info(std::move(f));
    info._unopened = std::move(unopened);
    return info;
}

ConnectionInfo ConnectionInfo::fromJsonText(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Broken text parses to a null document, so this one test catches it as well as a valid array.
    if (!doc.isObject())
        throw std::invalid_argument("ConnectionInfo: the stored entry is not a JSON object");
    return fromJson(doc.object());
}

size_t qHash(const ConnectionInfo& c, size_t seed)
{
    // These must stay the same fields that operator== compares, or equal records could hash
    // differently.
    return qHashMulti(seed, c.isInternal, c.displayName, c.remoteAddress, c.userName, c.password, c.useAccount, c.os(),
                      c.rcloneVersion);
}
