#include "core/settings/data_protection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

namespace {

QString& keyPathOverride()
{
    static QString path;
    return path;
}

bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

std::optional<QByteArray> readKey(const QString& path, DataProtection::Failure* why = nullptr)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (why)
            *why = f.exists() ? DataProtection::Failure::keyDamaged : DataProtection::Failure::keyMissing;
        return std::nullopt;
    }
    const QByteArray key = f.readAll();
    if (key.size() != crypto_secretbox_KEYBYTES) {
        if (why)
            *why = DataProtection::Failure::keyDamaged;
        return std::nullopt;
    }
    return key;
}

std::optional<QByteArray> makeKey(const QString& path)
{
    const QString dir = QFileInfo(path).absolutePath();
    // A folder the user already has keeps the permissions they gave it: a read-only one stays so.
    if (!QFileInfo::exists(dir) && QDir().mkpath(dir))
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    QFile f(path);
    // Made owner-only in one step, and only when absent: a second process making its key at the same
    // moment loses the race and reads the winner's key instead.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return readKey(path);
    if (f.write(key) != key.size() || !f.flush()) {
        f.remove();
        return std::nullopt;
    }
    return key;
}

std::optional<QByteArray> key(bool create, DataProtection::Failure* why = nullptr)
{
    if (!ready()) {
        if (why)
            *why = DataProtection::Failure::keyDamaged;
        return std::nullopt;
    }
    const QString path = DataProtection::keyPath();
    if (auto existing = readKey(path, why))
        return existing;
    // A missing key can only be made for sealing: data sealed before cannot be opened with a new one.
    // An empty key file holds nothing to lose; any other content may be a key the user can still put
    // right, and stays.
    if (!create)
        return std::nullopt;
    const QFileInfo file(path);
    if (file.exists() && !(file.isFile() && file.size() == 0 && QFile::remove(path)))
        return std::nullopt;
    return makeKey(path);
}

std::optional<QByteArray> openBox(const QByteArray& sealed, const QByteArray& key)
{
    if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const auto* box = nonce + crypto_secretbox_NONCEBYTES;
    const qsizetype boxSize = sealed.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(boxSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box,
                                   static_cast<unsigned long long>(boxSize), nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return std::nullopt;
    return plain;
}

} // namespace

QString DataProtection::defaultKeyPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/data_protection.key");
}

QString DataProtection::keyPath()
{
    return keyPathOverride().isEmpty() ? DataProtection::defaultKeyPath() : keyPathOverride();
}

void DataProtection::setKeyPathForTesting(const QString& path)
{
    keyPathOverride() = path;
}

std::optional<QByteArray> DataProtection::protect(const QByteArray& plain)
{
    const auto k = key(true);
    if (!k)
        return std::nullopt;
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(
        nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.constData()),
        static_cast<unsigned long long>(plain.size()), nonce, reinterpret_cast<const unsigned char*>(k->constData()));
    return out;
}

std::optional<QByteArray> DataProtection::unprotect(const QByteArray& sealed, Failure* why)
{
    Failure failure = Failure::notOpened;
    const auto k = key(false, &failure);
    std::optional<QByteArray> plain = k ? openBox(sealed, *k) : std::nullopt;
    if (!plain && why)
        *why = k ? Failure::notOpened : failure;
    return plain;
}
