#pragma once

#include <QString>

#include <optional>

// Where the running main process leaves the port its inter-window server bound and its key, for a second
// start of the program to find: an owner-only file in the per-user runtime folder.
class CommInstanceFile {
public:
    struct Entry {
        int port = 0;
        QString key;
    };

    static QString defaultPath();

    explicit CommInstanceFile(QString path = defaultPath());

    // Replaces the file; false when it could not be written.
    bool write(const Entry& entry) const;
    // Nothing when the file is absent, unreadable, not owner-only or not ours.
    std::optional<Entry> read() const;
    void remove() const;

    const QString& path() const { return _path; }

private:
    QString _path;
};
