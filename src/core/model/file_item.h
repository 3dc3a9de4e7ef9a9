#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QSharedData>
#include <QString>

#include <memory>
#include <optional>

struct FileItemExtras;

// One entry of an rc directory listing, and the unit of the explorer, the pickers and the comparison.
// The listing and the views change its fields in place after it is made, so a FileItem is a handle:
// copies share one entry, and two handles are equal only when they are the same entry. There is no
// value equality and no copy-with-changes.
class FileItem {
public:
    using Extras = FileItemExtras;

    // A fresh entry with empty texts, no folder, size 0 (for containers that need a default).
    FileItem();
    FileItem(bool isDir, QString mimeType, QString modTime, QString name, QString path, qint64 size);
    FileItem(bool isDir, QString mimeType, QString modTime, QString name, QString path, qint64 size,
             const FileItemExtras& extras);

    // By rclone's listing keys plus the program's own; throws JsonTypeError on a missing required key
    // or a value of another type, building nothing. A nested "Parent" is converted the same way.
    static FileItem fromJson(const QJsonObject& json);
    // The same keys in the same order, absent values as null, the parent nested.
    QJsonObject toJson() const;
    // "FileItem(ID: ..., IsDir: ..., ...)", absent values as "null".
    QString toString() const;

    std::optional<QString> id() const;
    bool isDir() const { return d->isDir; }
    const QString& mimeType() const { return d->mimeType; }
    QString modTime() const { return QString::fromUtf8(d->modTime); } // rclone's text, unparsed
    // The same text as it is stored (ASCII), for sorting without making a QString per entry.
    const QByteArray& modTimeUtf8() const { return d->modTime; }
    const QString& name() const { return d->name; }
    // Made on each call for an entry of a listing, whose path is its folder's (shared) plus its name.
    QString path() const { return has(kPathIsPrefix) ? d->path + d->name : d->path; }
    qint64 size() const { return d->size; } // -1 for folders
    std::optional<QString> remote() const;
    std::optional<FileItem> parent() const;
    std::optional<bool> dirty() const;
    std::optional<QString> displayName() const;

    void setId(std::optional<QString> id);
    void setIsDir(bool isDir) { d->isDir = isDir; }
    void setMimeType(QString mimeType) { d->mimeType = std::move(mimeType); }
    void setModTime(const QString& modTime) { d->modTime = modTime.toUtf8(); }
    void setName(QString name);
    void setPath(QString path);
    void setSize(qint64 size) { d->size = size; }
    void setRemote(std::optional<QString> remote);
    void setParent(std::optional<FileItem> parent);
    void setDirty(std::optional<bool> dirty);
    void setDisplayName(std::optional<QString> displayName);

    // Identity: the same entry, not the same contents.
    bool operator==(const FileItem& other) const { return d == other.d; }
    const void* identity() const { return d.data(); }

private:
    friend class ListingJsonReader;
    friend class SimdjsonListingReader; // bench/: the listing reader built on simdjson, to weigh the two

    // A listing holds 100,000 entries and more, so an entry is kept small: presence bits instead of
    // std::optional, the modification time as UTF-8 (it is ASCII), an ID that equals the path not
    // stored twice, a path that is its folder's plus the name kept as the folder's part alone (one
    // text shared by every entry of the listing), and the rarely set texts in a block of their own.
    enum Present : quint8 {
        kId = 1,
        kIdIsPath = 2,
        kRemote = 4,
        kDirty = 8,
        kDirtyValue = 16,
        kDisplayName = 32,
        kPathIsPrefix = 64, // `path` holds the folder's part ("a/b/" or ""); the name completes it
    };
    struct Rare {
        QString id;
        QString displayName;
    };
    struct Data : QSharedData {
        QString mimeType;
        QByteArray modTime;
        QString name;
        QString path; // the whole path, or with kPathIsPrefix the part before the name
        QString remote;
        std::unique_ptr<Rare> rare;
        QExplicitlySharedDataPointer<Data> parent;
        qint64 size = 0;
        bool isDir = false;
        quint8 present = 0;
    };
    explicit FileItem(QExplicitlySharedDataPointer<Data> data) : d(std::move(data)) {}
    void setFlag(Present flag, bool on) { d->present = on ? (d->present | flag) : (d->present & ~flag); }
    bool has(Present flag) const { return d->present & flag; }
    Rare& rare();
    // Gives the entry a path of its own, so that a change of its name leaves the path as it was.
    void ownPath();

    QExplicitlySharedDataPointer<Data> d;
};

// The program's own fields of a FileItem, absent unless given.
struct FileItemExtras {
    std::optional<QString> id = std::nullopt;
    std::optional<QString> remote = std::nullopt;
    std::optional<FileItem> parent = std::nullopt;
    std::optional<bool> dirty = std::nullopt;
    std::optional<QString> displayName = std::nullopt;
};

inline size_t qHash(const FileItem& item, size_t seed = 0) noexcept
{
    return qHash(item.identity(), seed);
}

// The one "Error" entry that lookups return when they find nothing; callers test for it by identity.
extern const FileItem kErrorFileItem;

Q_DECLARE_METATYPE(FileItem)
