#include "util/data_protection.h"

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

QString keyPath()
{
    return keyPathOverride().isEmpty() ? DataProtection::defaultKeyPath() : keyPathOverride();
}

bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

std::optional<QByteArray> readKey(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray key = f.readAll();
    if (key.size() != crypto_secretbox_KEYBYTES)
        return std::nullopt;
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

std::optional<QByteArray> key(bool create)
{
    if (!ready())
        return std::nullopt;
    const QString path = keyPath();
    if (auto existing = readKey(path))
        return existing;
    // A missing key can only be made for sealing: data sealed before cannot be opened with a new one.
    if (!create || QFile::exists(path))
        return std::nullopt;
    return makeKey(path);
}

} // namespace

QString DataProtection::defaultKeyPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/data_protection.key");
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

std::optional<QByteArray> DataProtection::unprotect(const QByteArray& sealed)
{
    if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const auto k = key(false);
    if (!k)
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const auto* box = nonce + crypto_secretbox_NONCEBYTES;
    const qsizetype boxSize = sealed.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(boxSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box,
                                   static_cast<unsigned long long>(boxSize), nonce,
                                   reinterpret_cast<const unsigned char*>(k->constData())) != 0)
        return std::nullopt;
    return plain;
}
