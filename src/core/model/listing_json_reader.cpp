#include "core/model/listing_json_reader.h"

#include "core/json/json_fields.h"
#include "core/json/json_type_error.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
constexpr int kMaxDepth = 256; // deeper nesting in a listing reply is an attack, not data
constexpr int kMaxInternedTypes = 64;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

void ListingJsonReader::fail(const QString& what) const
{
    throw JsonTypeError(u"Listing reply at byte %1: %2"_s.arg(_p - _begin).arg(what));
}

void ListingJsonReader::skipSpace()
{
    while (_p < _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t'))
        ++_p;
}

char ListingJsonReader::peek()
{
    skipSpace();
    if (_p >= _end)
        fail(u"unexpected end"_s);
    return *_p;
}

void ListingJsonReader::expect(char c)
{
    if (peek() != c)
        fail(u"expected '%1'"_s.arg(QLatin1Char(c)));
    ++_p;
}

QString ListingJsonReader::typeAt()
{
    switch (peek()) {
    case '"':
        return u"a text"_s;
    case '{':
        return u"an object"_s;
    case '[':
        return u"a list"_s;
    case 't':
    case 'f':
        return u"a boolean"_s;
    case 'n':
        return u"null"_s;
    default:
        return u"a number"_s;
    }
}

ListingJsonReader::Text ListingJsonReader::readText()
{
    expect('"');
    const char* start = _p;
    bool escaped = false;
    while (true) {
        if (_p >= _end)
            fail(u"unterminated text"_s);
        const unsigned char c = static_cast<unsigned char>(*_p);
        if (c == '"')
            break;
        if (c < 0x20)
            fail(u"control character in text"_s);
        if (c == '\\') {
            escaped = true;
            ++_p;
            if (_p >= _end)
                fail(u"unterminated text"_s);
        }
        ++_p;
    }
    Text t{QByteArrayView(start, _p - start), escaped};
    ++_p;
    return t;
}

QString ListingJsonReader::decode(const Text& text) const
{
    if (!text.escaped)
        return QString::fromUtf8(text.raw);
    // Escapes are rare in listings (quotes, backslashes, control characters in names).
    QString out;
    out.reserve(text.raw.size());
    const char* p = text.raw.data();
    const char* end = p + text.raw.size();
    while (p < end) {
        const char* run = p;
        while (p < end && *p != '\\')
            ++p;
        out += QString::fromUtf8(run, p - run);
        if (p >= end)
            break;
        ++p; // the backslash; readText made sure a character follows
        switch (*p++) {
        case '"':
            out += u'"';
            break;
        case '\\':
            out += u'\\';
            break;
        case '/':
            out += u'/';
            break;
        case 'b':
            out += u'\b';
            break;
        case 'f':
            out += u'\f';
            break;
        case 'n':
            out += u'\n';
            break;
        case 'r':
            out += u'\r';
            break;
        case 't':
            out += u'\t';
            break;
        case 'u': {
            if (end - p < 4)
                fail(u"bad \\u escape"_s);
            unsigned unit = 0;
            const auto [next, ec] = std::from_chars(p, p + 4, unit, 16);
            if (ec != std::errc() || next != p + 4)
                fail(u"bad \\u escape"_s);
            out += QChar(char16_t(unit));
            p += 4;
            break;
        }
        default:
            fail(u"bad escape"_s);
        }
    }
    return out;
}

ListingJsonReader::Number ListingJsonReader::readNumber()
{
    skipSpace();
    const char* start = _p;
    if (_p < _end && *_p == '-')
        ++_p;
    if (_p >= _end || !isDigit(*_p))
        fail(u"bad number"_s);
    if (*_p == '0')
        ++_p;
    else
        while (_p < _end && isDigit(*_p))
            ++_p;
    bool integral = true;
    if (_p < _end && *_p == '.') {
        integral = false;
        ++_p;
        if (_p >= _end || !isDigit(*_p))
            fail(u"bad number"_s);
        while (_p < _end && isDigit(*_p))
            ++_p;
    }
    if (_p < _end && (*_p == 'e' || *_p == 'E')) {
        integral = false;
        ++_p;
        if (_p < _end && (*_p == '+' || *_p == '-'))
            ++_p;
        if (_p >= _end || !isDigit(*_p))
            fail(u"bad number"_s);
        while (_p < _end && isDigit(*_p))
            ++_p;
    }
    Number n;
    if (integral) {
        const auto [next, ec] = std::from_chars(start, _p, n.integer);
        if (ec == std::errc() && next == _p)
            return n;
    }
    // A fraction, an exponent or an integer beyond 64 bits: through double, as JSON readers do.
    n.integral = false;
    std::from_chars(start, _p, n.real);
    return n;
}

qint64 ListingJsonReader::readInteger(QLatin1StringView key)
{
    if (peek() != '-' && !isDigit(*_p))
        fail(u"FileItem.%1: expected a number, got %2"_s.arg(key, typeAt()));
    const Number n = readNumber();
    if (n.integral)
        return n.integer;
    const double d = std::trunc(n.real);
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

bool ListingJsonReader::readBool(QLatin1StringView key)
{
    skipSpace();
    if (_end - _p >= 4 && QByteArrayView(_p, 4) == "true") {
        _p += 4;
        return true;
    }
    if (_end - _p >= 5 && QByteArrayView(_p, 5) == "false") {
        _p += 5;
        return false;
    }
    fail(u"FileItem.%1: expected a boolean, got %2"_s.arg(key, typeAt()));
}

bool ListingJsonReader::isNull()
{
    skipSpace();
    if (_end - _p >= 4 && QByteArrayView(_p, 4) == "null") {
        _p += 4;
        return true;
    }
    return false;
}

void ListingJsonReader::skipValue()
{
    // Iterative with a bounded stack of open containers, so that no reply can exhaust the stack.
    std::array<char, kMaxDepth> open{};
    int depth = 0;
    while (true) {
        const char c = peek();
        if (c == '{' || c == '[') {
            if (depth == kMaxDepth)
                fail(u"nesting too deep"_s);
            ++_p;
            if (peek() == (c == '{' ? '}' : ']')) {
                ++_p;
            } else {
                open[depth++] = c;
                if (c == '{') {
                    readText();
                    expect(':');
                }
                continue;
            }
        } else if (c == '"') {
            readText();
        } else if (c == 't' || c == 'f') {
            readBool("value"_L1);
        } else if (c == 'n') {
            if (!isNull())
                fail(u"bad literal"_s);
        } else {
            readNumber();
        }
        // A whole value is read: move to the next element or close the containers it ends.
        while (true) {
            if (depth == 0)
                return;
            const char next = peek();
            if (next == ',') {
                ++_p;
                if (open[depth - 1] == '{') {
                    readText();
                    expect(':');
                }
                break;
            }
            if (next != (open[depth - 1] == '{' ? '}' : ']'))
                fail(u"expected ',' or a closing bracket"_s);
            ++_p;
            --depth;
        }
    }
}

QString ListingJsonReader::internMimeType(const Text& text)
{
    if (!text.escaped) {
        for (const auto& [raw, value] : std::as_const(_mimeTypes)) {
            if (raw == text.raw)
                return value;
        }
    }
    QString value = decode(text);
    if (!text.escaped && _mimeTypes.size() < kMaxInternedTypes)
        _mimeTypes.append({text.raw.toByteArray(), value});
    return value;
}

template <typename Member> void ListingJsonReader::readObject(Member&& member)
{
    expect('{');
    if (peek() == '}') {
        ++_p;
        return;
    }
    while (true) {
        const Text keyText = readText();
        expect(':');
        QByteArray decodedKey;
        QByteArrayView key = keyText.raw;
        if (keyText.escaped) {
            decodedKey = decode(keyText).toUtf8();
            key = decodedKey;
        }
        member(key);
        if (peek() != ',') {
            expect('}');
            return;
        }
        ++_p;
    }
}

template <typename Element> void ListingJsonReader::readArray(Element&& element)
{
    expect('[');
    if (peek() == ']') {
        ++_p;
        return;
    }
    while (true) {
        element();
        if (peek() != ',') {
            expect(']');
            return;
        }
        ++_p;
    }
}

FileItem ListingJsonReader::readEntry(const FileItem& folder, const std::optional<QString>& remote)
{
    if (peek() != '{')
        fail(u"FileItem: expected an object, got %1"_s.arg(typeAt()));
    std::optional<QString> id, displayName;
    std::optional<bool> isDir, dirty;
    std::optional<QString> mimeType, name;
    bool hasPath = false;
    std::optional<QByteArray> modTime;
    std::optional<qint64> size;
    Text nameRaw, pathRaw;

    const auto text = [this](QLatin1StringView key) -> std::optional<Text> {
        if (isNull())
            return std::nullopt;
        if (peek() != '"')
            fail(u"FileItem.%1: expected a text, got %2"_s.arg(key, typeAt()));
        return readText();
    };
    const auto optionalText = [&](QLatin1StringView key) -> std::optional<QString> {
        const auto t = text(key);
        return t ? std::optional(decode(*t)) : std::nullopt;
    };

    readObject([&](QByteArrayView key) {
        if (key == "ID") {
            id = optionalText("ID"_L1);
        } else if (key == "IsDir") {
            isDir = isNull() ? std::nullopt : std::optional(readBool("IsDir"_L1));
        } else if (key == "MimeType") {
            const auto t = text("MimeType"_L1);
            mimeType = t ? std::optional(internMimeType(*t)) : std::nullopt;
        } else if (key == "ModTime") {
            const auto t = text("ModTime"_L1);
            modTime = t ? std::optional(t->escaped ? decode(*t).toUtf8() : t->raw.toByteArray()) : std::nullopt;
        } else if (key == "Name") {
            const auto t = text("Name"_L1);
            nameRaw = t.value_or(Text{});
            name = t ? std::optional(decode(*t)) : std::nullopt;
        } else if (key == "Path") {
            // Decoded at the end: most paths are their folder's part, shared, plus the name.
            const auto t = text("Path"_L1);
            pathRaw = t.value_or(Text{});
            hasPath = t.has_value();
        } else if (key == "Size") {
            size = isNull() ? std::nullopt : std::optional(readInteger("Size"_L1));
        } else if (key == "Remote") {
            optionalText("Remote"_L1); // checked; the listing sets the folder's
        } else if (key == "DisplayName") {
            displayName = optionalText("DisplayName"_L1);
        } else if (key == "Dirty") {
            dirty = isNull() ? std::nullopt : std::optional(readBool("Dirty"_L1));
        } else if (key == "Parent") {
            if (!isNull()) {
                // Never in rclone's replies: checked by the general conversion, then replaced by
                // the listed folder.
                if (peek() != '{')
                    fail(u"FileItem.Parent: expected an object, got %1"_s.arg(typeAt()));
                const char* start = _p;
                skipValue();
                FileItem::fromJson(QJsonDocument::fromJson(QByteArray(start, _p - start)).object());
            }
        } else {
            skipValue();
        }
    });

    const auto missing = [this](const char* key) {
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
    if (!hasPath)
        missing("Path");
    if (!size)
        missing("Size");

    FileItem item;
    FileItem::Data& data = *item.d;
    data.isDir = *isDir;
    data.mimeType = std::move(*mimeType);
    data.modTime = std::move(*modTime);
    data.name = std::move(*name);
    const QByteArrayView rawPath = pathRaw.raw;
    const QByteArrayView rawName = nameRaw.raw;
    const QByteArrayView prefix = rawPath.first(std::max<qsizetype>(0, rawPath.size() - rawName.size()));
    if (!pathRaw.escaped && !nameRaw.escaped && rawPath.endsWith(rawName) &&
        (prefix.isEmpty() || prefix.endsWith('/'))) {
        // Split after a "/", so the two halves decode to what the whole would.
        if (prefix != _prefixRaw || _prefix.isNull()) {
            _prefixRaw = prefix;
            _prefix = QString::fromUtf8(prefix);
        }
        data.path = _prefix;
        item.setFlag(FileItem::kPathIsPrefix, true);
    } else {
        data.path = decode(pathRaw);
    }
    data.size = *size;
    if (id)
        item.setId(std::move(id));
    else
        item.setFlag(FileItem::kIdIsPath, true);
    item.setRemote(remote);
    item.setParent(folder);
    item.setDirty(dirty);
    item.setDisplayName(std::move(displayName));
    return item;
}

QList<FileItem> ListingJsonReader::readEntries(const FileItem& folder, const std::optional<QString>& remote)
{
    QList<FileItem> items;
    bool sawList = false;
    readObject([&](QByteArrayView key) {
        if (key != "list") {
            skipValue();
            return;
        }
        if (peek() != '[')
            fail(u"The listing reply has no list"_s);
        items.clear();
        sawList = true;
        readArray([&] { items.append(readEntry(folder, remote)); });
    });
    skipSpace();
    if (_p != _end)
        fail(u"text after the reply"_s);
    if (!sawList)
        fail(u"The listing reply has no list"_s);
    return items;
}

std::optional<qsizetype> ListingJsonReader::firstEntry()
{
    try {
        expect('{');
        skipSpace();
        if (_end - _p < 6 || QByteArrayView(_p, 6) != R"("list")")
            return std::nullopt;
        _p += 6;
        expect(':');
        expect('[');
        if (peek() != '{')
            return std::nullopt;
        return _p - _begin;
    } catch (const JsonTypeError&) {
        return std::nullopt;
    }
}

bool ListingJsonReader::readRun(const FileItem& folder, const std::optional<QString>& remote, bool last,
                                QList<FileItem>& out)
{
    // The same steps as readEntries takes from one entry to the next, so a run that reads the same
    // bytes reads the same entries.
    try {
        while (true) {
            out.append(readEntry(folder, remote));
            const char next = peek();
            if (next == ',') {
                ++_p;
                if (last)
                    continue;
                skipSpace();
                if (_p == _end)
                    return true;
                continue;
            }
            if (!last || next != ']')
                return false;
            ++_p;
            if (peek() != '}')
                return false;
            ++_p;
            skipSpace();
            return _p == _end;
        }
    } catch (const JsonTypeError&) {
        return false;
    }
}
