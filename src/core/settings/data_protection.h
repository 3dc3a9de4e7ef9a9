#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Keeps small secrets (connection passwords) out of the settings file in the clear: a secret box under a
// random 256-bit key kept in an owner-only file of the program's config folder. A settings file copied
// on its own reveals nothing; whoever can read both files (the same user, root, a copy of the whole
// folder) opens every secret. The key is made on first use, and made anew in the place of an empty key
// file; a key file that holds anything else is never replaced.
class DataProtection {
public:
    // Why sealed data could not be opened.
    enum class Failure {
        keyMissing, // there is no key file
        keyDamaged, // the key file cannot be read or holds no key
        notOpened,  // the key does not open it: another key, or the data was altered
    };

    // The program's key file; tests and tools may point it elsewhere.
    static QString defaultKeyPath();
    static void setKeyPathForTesting(const QString& path);

    // Nonce followed by the sealed bytes; nothing when the key cannot be read or made.
    static std::optional<QByteArray> protect(const QByteArray& plain);
    // The original bytes; nothing when the data was sealed under another key or was altered.
    static std::optional<QByteArray> unprotect(const QByteArray& sealed, Failure* why = nullptr);
    static QString keyPath();
};
