#include "listing_simdjson_reader.h"

#include "core/json/json_type_error.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <simdjson.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
constexpr int kMaxInternedTypes = 64;

QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

class SimdjsonListingReader::Reader {
public:
    Reader(const FileItem& folder, const std::optional<QString>& remote) : _folder(folder), _remote(remote) {}

    QList<FileItem> read(QByteArrayView json, bool warm)
    {
        // A parser keeps its buffers (several times the reply's size) for the next parse; a fresh one
        // allocates and touches them anew.
        static simdjson::dom::parser kept;
        simdjson::dom::parser fresh;
        simdjson::dom::parser& parser = warm ? kept : fresh;
        simdjson::dom::element rootElement;
        if (const auto error = parser.parse(json.data(), size_t(json.size())).get(rootElement))
            fail(QString::fromUtf8(simdjson::error_message(error)));
        if (!rootElement.is_object())
            fail(u"The listing reply has no list"_s);
        QList<FileItem> items;
        bool sawList = false;
        for (const auto [key, value] : simdjson::dom::object(rootElement)) {
            if (key != "list")
                continue;
            if (!value.is_array())
                fail(u"The listing reply has no list"_s);
            items.clear();
            sawList = true;
            const simdjson::dom::array list(value);
            items.reserve(qsizetype(list.size()));
            for (const simdjson::dom::element entry : list)
                items.append(readEntry(entry));
        }
        if (!sawList)
            fail(u"The listing reply has no list"_s);
        return items;
    }

private:
    using element = simdjson::dom::element;
    using type = simdjson::dom::element_type;

    [[noreturn]] static void fail(const QString& what) { throw JsonTypeError(u"Listing reply: %1"_s.arg(what)); }

    static QString typeName(element e)
    {
        switch (e.type()) {
        case type::STRING:
            return u"a text"_s;
        case type::OBJECT:
            return u"an object"_s;
        case type::ARRAY:
            return u"a list"_s;
        case type::BOOL:
            return u"a boolean"_s;
        case type::NULL_VALUE:
            return u"null"_s;
        default:
            return u"a number"_s;
        }
    }

    static std::optional<std::string_view> text(element e, QLatin1StringView key)
    {
        std::string_view s;
        if (e.get_string().get(s) == simdjson::SUCCESS)
            return s;
        if (e.is_null())
            return std::nullopt;
        fail(u"FileItem.%1: expected a text, got %2"_s.arg(key, typeName(e)));
    }
    static std::optional<bool> boolean(element e, QLatin1StringView key)
    {
        bool b = false;
        if (e.get_bool().get(b) == simdjson::SUCCESS)
            return b;
        if (e.is_null())
            return std::nullopt;
        fail(u"FileItem.%1: expected a boolean, got %2"_s.arg(key, typeName(e)));
    }
    static std::optional<qint64> integer(element e, QLatin1StringView key)
    {
        switch (e.type()) {
        case type::INT64:
            return int64_t(e);
        case type::UINT64:
            return std::numeric_limits<qint64>::max();
        case type::DOUBLE: {
            const double d = std::trunc(double(e));
            if (d >= 9223372036854775807.0)
                return std::numeric_limits<qint64>::max();
            if (d <= -9223372036854775808.0)
                return std::numeric_limits<qint64>::min();
            return static_cast<qint64>(d);
        }
        case type::NULL_VALUE:
            return std::nullopt;
        default:
            fail(u"FileItem.%1: expected a number, got %2"_s.arg(key, typeName(e)));
        }
    }

    QString internMimeType(std::string_view type)
    {
        for (const auto& [raw, value] : _mimeTypes) {
            if (raw == type)
                return value;
        }
        QString value = fromUtf8(type);
        if (_mimeTypes.size() < kMaxInternedTypes)
            _mimeTypes.emplace_back(type, value);
        return value;
    }

    FileItem readEntry(element e)
    {
        if (!e.is_object())
            fail(u"FileItem: expected an object, got %1"_s.arg(typeName(e)));
        Fields fields;
        std::optional<bool> isDir;
        std::optional<std::string_view> mimeType, modTime, name, path;
        std::optional<qint64> size;
        for (const auto [key, v] : simdjson::dom::object(e)) {
            if (key == "Path") {
                path = text(v, "Path"_L1);
            } else if (key == "Name") {
                name = text(v, "Name"_L1);
            } else if (key == "Size") {
                size = integer(v, "Size"_L1);
            } else if (key == "MimeType") {
                mimeType = text(v, "MimeType"_L1);
            } else if (key == "ModTime") {
                modTime = text(v, "ModTime"_L1);
            } else if (key == "IsDir") {
                isDir = boolean(v, "IsDir"_L1);
            } else if (key == "ID") {
                const auto t = text(v, "ID"_L1);
                fields.id = t ? std::optional(fromUtf8(*t)) : std::nullopt;
            } else if (key == "Remote") {
                text(v, "Remote"_L1);
            } else if (key == "DisplayName") {
                const auto t = text(v, "DisplayName"_L1);
                fields.displayName = t ? std::optional(fromUtf8(*t)) : std::nullopt;
            } else if (key == "Dirty") {
                fields.dirty = boolean(v, "Dirty"_L1);
            } else if (key == "Parent") {
                if (!v.is_null()) {
                    if (!v.is_object())
                        fail(u"FileItem.Parent: expected an object, got %1"_s.arg(typeName(v)));
                    const std::string json = simdjson::minify(v);
                    FileItem::fromJson(
                        QJsonDocument::fromJson(QByteArray(json.data(), qsizetype(json.size()))).object());
                }
            }
        }
        const auto missing = [](const char* key) {
            fail(u"FileItem.%1: required key is missing"_s.arg(QLatin1StringView(key)));
        };
        if (!isDir)
            missing("IsDir");
        if (!mimeType)
            missing("MimeType");
        if (!modTime)
            missing("ModTime");
        if (!name)
            missing("Name");
        if (!path)
            missing("Path");
        if (!size)
            missing("Size");

        fields.isDir = *isDir;
        fields.mimeType = internMimeType(*mimeType);
        fields.modTime = QByteArray(modTime->data(), qsizetype(modTime->size()));
        fields.name = fromUtf8(*name);
        fields.size = *size;
        const std::string_view prefix = path->substr(0, path->size() - std::min(path->size(), name->size()));
        if (path->ends_with(*name) && (prefix.empty() || prefix.back() == '/')) {
            if (!_havePrefix || prefix != _prefixRaw) {
                _prefixRaw = prefix;
                _prefix = fromUtf8(prefix);
                _havePrefix = true;
            }
            fields.path = _prefix;
            fields.pathIsPrefix = true;
        } else {
            fields.path = fromUtf8(*path);
        }
        return makeEntry(std::move(fields), _folder, _remote);
    }

    const FileItem& _folder;
    const std::optional<QString>& _remote;
    std::vector<std::pair<std::string_view, QString>> _mimeTypes;
    std::string_view _prefixRaw;
    QString _prefix;
    bool _havePrefix = false;
};

FileItem SimdjsonListingReader::makeEntry(Fields&& fields, const FileItem& folder, const std::optional<QString>& remote)
{
    FileItem item;
    FileItem::Data& data = *item.d;
    data.isDir = fields.isDir;
    data.mimeType = std::move(fields.mimeType);
    data.modTime = std::move(fields.modTime);
    data.name = std::move(fields.name);
    data.path = std::move(fields.path);
    data.size = fields.size;
    item.setFlag(FileItem::kPathIsPrefix, fields.pathIsPrefix);
    if (fields.id)
        item.setId(std::move(fields.id));
    else
        item.setFlag(FileItem::kIdIsPath, true);
    item.setRemote(remote);
    item.setParent(folder);
    item.setDirty(fields.dirty);
    item.setDisplayName(std::move(fields.displayName));
    return item;
}

QList<FileItem> SimdjsonListingReader::readEntries(const FileItem& folder, const std::optional<QString>& remote)
{
    return Reader(folder, remote).read(_json, _warm);
}
