#include "core/model/file_item.h"

#include "core/json/json_fields.h"
#include "core/model/record_text.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kRecord = "FileItem"_L1;
}

const FileItem kErrorFileItem(false, QString(), QString(), u"Error"_s, QString(), -1, {.dirty = false});

FileItem::FileItem() : d(new Data) {}

FileItem::FileItem(bool isDir, QString mimeType, QString modTime, QString name, QString path, qint64 size) : d(new Data)
{
    d->isDir = isDir;
    d->mimeType = std::move(mimeType);
    d->modTime = modTime.toUtf8();
    d->name = std::move(name);
    d->path = std::move(path);
    d->size = size;
}

FileItem::FileItem(bool isDir, QString mimeType, QString modTime, QString name, QString path, qint64 size,
                   const FileItemExtras& extras)
    : FileItem(isDir, std::move(mimeType), std::move(modTime), std::move(name), std::move(path), size)
{
    setId(extras.id);
    setRemote(extras.remote);
    setParent(extras.parent);
    setDirty(extras.dirty);
    setDisplayName(extras.displayName);
}

FileItem FileItem::fromJson(const QJsonObject& json)
{
    using namespace JsonFields;
    // Everything is read before anything is built, so a bad key leaves no half-made entry behind.
    auto id = optString(json, "ID"_L1, kRecord);
    const bool isDir = requireBool(json, "IsDir"_L1, kRecord);
    QString mimeType = requireString(json, "MimeType"_L1, kRecord);
    QString modTime = requireString(json, "ModTime"_L1, kRecord);
    QString name = requireString(json, "Name"_L1, kRecord);
    QString path = requireString(json, "Path"_L1, kRecord);
    const qint64 size = requireInt(json, "Size"_L1, kRecord);
    auto remote = optString(json, "Remote"_L1, kRecord);
    std::optional<FileItem> parent;
    if (auto p = optObject(json, "Parent"_L1, kRecord))
        parent = fromJson(*p);
    const auto dirty = optBool(json, "Dirty"_L1, kRecord);
    auto displayName = optString(json, "DisplayName"_L1, kRecord);
    FileItem item(isDir, std::move(mimeType), std::move(modTime), std::move(name), std::move(path), size);
    item.setId(std::move(id));
    item.setRemote(std::move(remote));
    item.setParent(std::move(parent));
    item.setDirty(dirty);
    item.setDisplayName(std::move(displayName));
    return item;
}

QJsonObject FileItem::toJson() const
{
    using JsonFields::orNull;
    const auto p = parent();
    return QJsonObject{
        {u"ID"_s, orNull(id())},
        {u"IsDir"_s, d->isDir},
        {u"MimeType"_s, d->mimeType},
        {u"ModTime"_s, modTime()},
        {u"Name"_s, d->name},
        {u"Path"_s, path()},
        {u"Size"_s, d->size},
        {u"Remote"_s, orNull(remote())},
        {u"Parent"_s, p ? QJsonValue(p->toJson()) : QJsonValue(QJsonValue::Null)},
        {u"Dirty"_s, orNull(dirty())},
        {u"DisplayName"_s, orNull(displayName())},
    };
}

QString FileItem::toString() const
{
    const auto p = parent();
    return RecordText::Builder(kRecord)
        .add("ID"_L1, id())
        .add("IsDir"_L1, d->isDir)
        .add("MimeType"_L1, d->mimeType)
        .add("ModTime"_L1, modTime())
        .add("Name"_L1, d->name)
        .add("Path"_L1, path())
        .add("Size"_L1, d->size)
        .add("Remote"_L1, remote())
        .add("Parent"_L1, p ? p->toString() : u"null"_s)
        .add("Dirty"_L1, dirty())
        .add("DisplayName"_L1, displayName())
        .text();
}

FileItem::Rare& FileItem::rare()
{
    if (!d->rare)
        d->rare = std::make_unique<Rare>();
    return *d->rare;
}

std::optional<QString> FileItem::id() const
{
    if (has(kIdIsPath))
        return path();
    return has(kId) ? std::optional(d->rare->id) : std::nullopt;
}

std::optional<QString> FileItem::remote() const
{
    return has(kRemote) ? std::optional(d->remote) : std::nullopt;
}

std::optional<FileItem> FileItem::parent() const
{
    return d->parent ? std::optional(FileItem(d->parent)) : std::nullopt;
}

std::optional<bool> FileItem::dirty() const
{
    return has(kDirty) ? std::optional(has(kDirtyValue)) : std::nullopt;
}

std::optional<QString> FileItem::displayName() const
{
    return has(kDisplayName) ? std::optional(d->rare->displayName) : std::nullopt;
}

void FileItem::ownPath()
{
    if (!has(kPathIsPrefix))
        return;
    d->path += d->name;
    setFlag(kPathIsPrefix, false);
}

void FileItem::setName(QString name)
{
    ownPath();
    d->name = std::move(name);
}

void FileItem::setId(std::optional<QString> id)
{
    setFlag(kIdIsPath, id && *id == path());
    setFlag(kId, id && !has(kIdIsPath));
    if (has(kId))
        rare().id = std::move(*id);
    else if (d->rare)
        d->rare->id.clear();
}

void FileItem::setPath(QString path)
{
    ownPath();
    // An ID that was the old path stays what it was.
    if (has(kIdIsPath) && path != d->path)
        setId(std::optional<QString>(std::exchange(d->path, std::move(path))));
    else
        d->path = std::move(path);
}

void FileItem::setRemote(std::optional<QString> remote)
{
    setFlag(kRemote, remote.has_value());
    d->remote = remote ? std::move(*remote) : QString();
}

void FileItem::setParent(std::optional<FileItem> parent)
{
    d->parent = parent ? parent->d : QExplicitlySharedDataPointer<Data>();
}

void FileItem::setDirty(std::optional<bool> dirty)
{
    setFlag(kDirty, dirty.has_value());
    setFlag(kDirtyValue, dirty.value_or(false));
}

void FileItem::setDisplayName(std::optional<QString> displayName)
{
    setFlag(kDisplayName, displayName.has_value());
    if (displayName)
        rare().displayName = std::move(*displayName);
    else if (d->rare)
        d->rare->displayName.clear();
}
