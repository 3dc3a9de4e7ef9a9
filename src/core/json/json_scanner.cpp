#include "core/json/json_scanner.h"

#include <QJsonDocument>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr int kMaxDepth = 64;

// The bytes a string takes as they are: printable ASCII other than the quote and the backslash.
constexpr auto kPlainInString = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c)
        plain[size_t(c)] = c != '"' && c != '\\';
    return plain;
}();

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One UTF-8 sequence starting at p (its first byte at or above 0x80), as strict as the general
// decoder: no overlong form, no surrogate, nothing beyond U+10FFFF. Its length, or 0.
int utf8Length(const unsigned char* p, const unsigned char* end)
{
    const unsigned char b = p[0];
    int n = 0;
    char32_t min = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
        n = 2;
        min = 0x80;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3;
        min = 0x800;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4;
        min = 0x10000;
        c = b & 0x07;
    } else {
        return 0;
    }
    if (end - p < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// As JsonFields::truncateToInteger reads a number the general decoder stored as a double.
qint64 truncated(double d)
{
    const double t = std::trunc(d);
    if (t >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (t <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(t);
}

} // namespace

bool JsonScanner::expect(char c)
{
    skipSpace();
    if (_p < _end && *_p == c) {
        ++_p;
        return true;
    }
    return fail();
}

JsonScanner::Kind JsonScanner::peek()
{
    if (_failed)
        return Kind::invalid;
    skipSpace();
    if (_p == _end)
        return Kind::invalid;
    switch (*_p) {
    case '{':
        return Kind::object;
    case '[':
        return Kind::array;
    case '"':
        return Kind::string;
    case 't':
    case 'f':
        return Kind::boolean;
    case 'n':
        return Kind::null;
    default:
        return *_p == '-' || isDigit(*_p) ? Kind::number : Kind::invalid;
    }
}

bool JsonScanner::beginObject()
{
    if (_failed || !expect('{'))
        return false;
    _first = true;
    return true;
}

bool JsonScanner::nextKey(QByteArrayView& key)
{
    if (_failed)
        return false;
    skipSpace();
    if (_p < _end && *_p == '}') {
        ++_p;
        _first = false;
        return false;
    }
    if (!_first && !expect(','))
        return false;
    _first = false;
    skipSpace();
    bool escaped = false;
    if (!string(key, escaped) || escaped)
        return fail();
    return expect(':');
}

bool JsonScanner::beginArray()
{
    if (_failed || !expect('['))
        return false;
    _first = true;
    return true;
}

bool JsonScanner::nextElement()
{
    if (_failed)
        return false;
    skipSpace();
    if (_p < _end && *_p == ']') {
        ++_p;
        _first = false;
        return false;
    }
    if (!_first && !expect(','))
        return false;
    _first = false;
    return true;
}

bool JsonScanner::literal(const char* word)
{
    const char* p = _p;
    for (; *word; ++word, ++p) {
        if (p == _end || *p != *word)
            return fail();
    }
    _p = p;
    return true;
}

bool JsonScanner::number(Number& out)
{
    skipSpace();
    const char* start = _p;
    const char* p = _p;
    if (p < _end && *p == '-')
        ++p;
    if (p == _end || !isDigit(*p))
        return fail();
    if (*p == '0')
        ++p;
    else
        while (p < _end && isDigit(*p))
            ++p;
    bool integer = true;
    if (p < _end && *p == '.') {
        integer = false;
        ++p;
        if (p == _end || !isDigit(*p))
            return fail();
        while (p < _end && isDigit(*p))
            ++p;
    }
    if (p < _end && (*p == 'e' || *p == 'E')) {
        integer = false;
        ++p;
        if (p < _end && (*p == '+' || *p == '-'))
            ++p;
        if (p == _end || !isDigit(*p))
            return fail();
        while (p < _end && isDigit(*p))
            ++p;
    }
    _p = p;
    if (integer) {
        qint64 i = 0;
        const auto r = std::from_chars(start, p, i);
        if (r.ec == std::errc() && r.ptr == p) {
            out = {true, i, double(i)};
            return true;
        }
        // Beyond 64 bits: a double, as the general decoder keeps it.
    }
    double d = 0;
    const auto r = std::from_chars(start, p, d);
    if (r.ec != std::errc() || r.ptr != p || !std::isfinite(d))
        return fail();
    out = {false, 0, d};
    return true;
}

bool JsonScanner::string(QByteArrayView& raw, bool& escaped)
{
    if (_p == _end || *_p != '"')
        return fail();
    const char* start = ++_p;
    escaped = false;
    while (_p < _end) {
        const auto c = static_cast<unsigned char>(*_p);
        // Nearly every byte of rclone's texts: one look-up instead of four comparisons.
        if (kPlainInString[c]) {
            ++_p;
            continue;
        }
        if (c == '"') {
            raw = QByteArrayView(start, _p - start);
            ++_p;
            return true;
        }
        if (c < 0x20)
            return fail();
        if (c == '\\') {
            escaped = true;
            if (_end - _p < 2)
                return fail();
            _p += 2; // the escape's meaning is checked by unescape()
            continue;
        }
        if (c >= 0x80) {
            const int n =
                utf8Length(reinterpret_cast<const unsigned char*>(_p), reinterpret_cast<const unsigned char*>(_end));
            if (n == 0)
                return fail();
            _p += n;
            continue;
        }
        ++_p;
    }
    return fail();
}

bool JsonScanner::unescape(QByteArrayView raw, QByteArray& out)
{
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\') {
            out.append(c);
            continue;
        }
        const char e = raw[++i];
        switch (e) {
        case '"':
        case '\\':
        case '/':
            out.append(e);
            break;
        case 'b':
            out.append('\b');
            break;
        case 'f':
            out.append('\f');
            break;
        case 'n':
            out.append('\n');
            break;
        case 'r':
            out.append('\r');
            break;
        case 't':
            out.append('\t');
            break;
        case 'u': {
            if (raw.size() - i < 5)
                return false;
            char32_t u = 0;
            for (int k = 1; k <= 4; ++k) {
                const int h = hexValue(raw[i + k]);
                if (h < 0)
                    return false;
                u = (u << 4) | char32_t(h);
            }
            i += 4;
            // A surrogate pair or a lone half, and NUL: the general decoder's business.
            if (u == 0 || (u >= 0xD800 && u <= 0xDFFF))
                return false;
            if (u < 0x80) {
                out.append(char(u));
            } else if (u < 0x800) {
                out.append(char(0xC0 | (u >> 6)));
                out.append(char(0x80 | (u & 0x3F)));
            } else {
                out.append(char(0xE0 | (u >> 12)));
                out.append(char(0x80 | ((u >> 6) & 0x3F)));
                out.append(char(0x80 | (u & 0x3F)));
            }
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

bool JsonScanner::readInt(std::optional<qint64>& out)
{
    switch (peek()) {
    case Kind::null:
        out.reset();
        return literal("null");
    case Kind::number: {
        Number n;
        if (!number(n))
            return false;
        out = n.integer ? n.i : truncated(n.d);
        return true;
    }
    default:
        return fail();
    }
}

bool JsonScanner::readReal(std::optional<double>& out)
{
    switch (peek()) {
    case Kind::null:
        out.reset();
        return literal("null");
    case Kind::number: {
        Number n;
        if (!number(n))
            return false;
        out = n.d;
        return true;
    }
    default:
        return fail();
    }
}

bool JsonScanner::readBool(std::optional<bool>& out)
{
    switch (peek()) {
    case Kind::null:
        out.reset();
        return literal("null");
    case Kind::boolean:
        if (*_p == 't') {
            out = true;
            return literal("true");
        }
        out = false;
        return literal("false");
    default:
        return fail();
    }
}

bool JsonScanner::readString(std::optional<QString>& out)
{
    switch (peek()) {
    case Kind::null:
        out.reset();
        return literal("null");
    case Kind::string: {
        QByteArrayView raw;
        bool escaped = false;
        if (!string(raw, escaped))
            return false;
        if (!escaped) {
            out = QString::fromUtf8(raw);
            return true;
        }
        QByteArray text;
        if (!unescape(raw, text))
            return fail();
        out = QString::fromUtf8(text);
        return true;
    }
    default:
        return fail();
    }
}

// A nested object or array is handed to the general decoder as its own text; null leaves doc empty.
bool JsonScanner::readComposite(Kind wanted, std::optional<QJsonDocument>& doc)
{
    const Kind kind = peek();
    if (kind == Kind::null) {
        doc.reset();
        return literal("null");
    }
    if (kind != wanted)
        return fail();
    const char* start = _p;
    if (!skip(0))
        return false;
    QJsonParseError error{};
    doc = QJsonDocument::fromJson(QByteArray(start, _p - start), &error);
    if (error.error != QJsonParseError::NoError || (wanted == Kind::object ? !doc->isObject() : !doc->isArray()))
        return fail();
    return true;
}

bool JsonScanner::readObject(std::optional<QJsonObject>& out)
{
    std::optional<QJsonDocument> doc;
    if (!readComposite(Kind::object, doc))
        return false;
    out = doc ? std::optional(doc->object()) : std::nullopt;
    return true;
}

bool JsonScanner::readArray(std::optional<QJsonArray>& out)
{
    std::optional<QJsonDocument> doc;
    if (!readComposite(Kind::array, doc))
        return false;
    out = doc ? std::optional(doc->array()) : std::nullopt;
    return true;
}

bool JsonScanner::skipValue()
{
    return skip(0);
}

bool JsonScanner::skip(int depth)
{
    if (depth > kMaxDepth)
        return fail();
    switch (peek()) {
    case Kind::object: {
        ++_p;
        bool first = true;
        while (true) {
            skipSpace();
            if (_p < _end && *_p == '}') {
                ++_p;
                return true;
            }
            if (!first && !expect(','))
                return false;
            first = false;
            skipSpace();
            QByteArrayView key;
            bool escaped = false;
            if (!string(key, escaped) || !expect(':') || !skip(depth + 1))
                return false;
            if (escaped) {
                QByteArray text;
                if (!unescape(key, text))
                    return fail();
            }
        }
    }
    case Kind::array: {
        ++_p;
        bool first = true;
        while (true) {
            skipSpace();
            if (_p < _end && *_p == ']') {
                ++_p;
                return true;
            }
            if (!first && !expect(','))
                return false;
            first = false;
            if (!skip(depth + 1))
                return false;
        }
    }
    case Kind::string: {
        QByteArrayView raw;
        bool escaped = false;
        if (!string(raw, escaped))
            return false;
        QByteArray text;
        return !escaped || unescape(raw, text) || fail();
    }
    case Kind::number: {
        Number n;
        return number(n);
    }
    case Kind::boolean:
        return literal(*_p == 't' ? "true" : "false");
    case Kind::null:
        return literal("null");
    case Kind::invalid:
        break;
    }
    return fail();
}

bool JsonScanner::atEnd()
{
    skipSpace();
    return !_failed && _p == _end;
}
