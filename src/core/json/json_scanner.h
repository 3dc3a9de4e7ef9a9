#pragma once

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstring>
#include <optional>

// A strict reader of one JSON text, straight from its bytes, for the replies that come a few hundred
// times a second (job status, statistics): building a QJsonDocument and looking its keys up costs
// several times more than the reply's use. It reads only what it fully understands and gives up on
// anything else (bad syntax, a text with control characters or a surrogate escape, a number beyond
// double's range, a repeated field, a value of another type than the record expects); the caller then
// decodes the text with the general decoder, so every case that is not plain is decided, and reported,
// exactly as before. Reading the same field by both ways gives the same value.
class JsonScanner {
public:
    explicit JsonScanner(QByteArrayView text) : _p(text.data()), _end(text.data() + text.size()) {}

    enum class Kind { object, array, string, number, boolean, null, invalid };

    bool failed() const { return _failed; }
    // Gives up; every later call fails.
    bool fail()
    {
        _failed = true;
        return false;
    }

    Kind peek();
    // '{' and the first key, or '}': true with `key` set while the object has one more member, whose
    // value is read next; false at its end (or on failure: see failed()). Keys with escapes give up.
    bool beginObject();
    bool nextKey(QByteArrayView& key);
    bool beginArray();
    // True when the array has one more element, read next.
    bool nextElement();

    // JSON null and an absent field are alike: each read answers nothing for null, and gives up on a
    // value of another type. As the general decoder's fields read them (json_fields.h).
    bool readInt(std::optional<qint64>& out);  // any number, the fraction dropped
    bool readReal(std::optional<double>& out); // any number
    bool readBool(std::optional<bool>& out);   // true or false
    bool readString(std::optional<QString>& out);
    // An object or a list, decoded by the general decoder from its own text.
    bool readObject(std::optional<QJsonObject>& out);
    bool readArray(std::optional<QJsonArray>& out);
    // Any value, checked as strictly as the rest.
    bool skipValue();

    // Only white space is left.
    bool atEnd();

private:
    struct Number {
        bool integer = false; // a literal without fraction or exponent that fits 64 bits
        qint64 i = 0;
        double d = 0;
    };

    void skipSpace()
    {
        // rclone indents its replies with a tab per level, a few bytes before nearly every token.
        while (_p < _end && (*_p == ' ' || *_p == '\n' || *_p == '\t' || *_p == '\r'))
            ++_p;
    }
    bool expect(char c);
    bool number(Number& out);
    // The text between the quotes, the opening one next; no escape in it when `raw` comes back true.
    bool string(QByteArrayView& raw, bool& escaped);
    static bool unescape(QByteArrayView raw, QByteArray& out);
    bool literal(const char* word);
    bool skip(int depth);
    bool readComposite(Kind wanted, std::optional<QJsonDocument>& doc);

    const char* _p;
    const char* _end;
    bool _failed = false;
    bool _first = false; // the next member or element is the first of its container
};

// The members of the object that comes next: `read(i, scanner)` for the value of `keys[i]`, the rest
// skipped. Gives up on a repeated field, as on anything `read` gives up on.
template <std::size_t N, typename Read>
bool scanObject(JsonScanner& scanner, const QByteArrayView (&keys)[N], Read read)
{
    static_assert(N <= 64);
    if (!scanner.beginObject())
        return false;
    quint64 seen = 0;
    QByteArrayView key;
    // rclone writes an object's keys in sorted order, as the records list them: the search starts after
    // the last key found, and nearly always ends at its first step.
    std::size_t next = 0;
    while (scanner.nextKey(key)) {
        std::size_t i = N;
        for (std::size_t step = 0; step < N; ++step) {
            const std::size_t k = next + step < N ? next + step : next + step - N;
            if (keys[k].size() == key.size() && std::memcmp(keys[k].data(), key.data(), size_t(key.size())) == 0) {
                i = k;
                break;
            }
        }
        if (i == N) {
            if (!scanner.skipValue())
                return false;
            continue;
        }
        next = i + 1 < N ? i + 1 : 0;
        if (seen & (quint64(1) << i))
            return scanner.fail();
        seen |= quint64(1) << i;
        if (!read(i, scanner))
            return scanner.fail();
    }
    return !scanner.failed();
}
