#pragma once

#include "core/model/file_item.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

// Reads an operations/list reply straight into FileItems. A reply of 100,000 entries is about 20 MB;
// going through QJsonDocument first would cost a third of rclone's own time to make it. The rules are
// FileItem::fromJson's (same keys, types, absent-or-null and number truncation); a reply that is not
// strict JSON, has no "list" array or holds an entry that does not convert throws JsonTypeError.
class ListingJsonReader {
public:
    explicit ListingJsonReader(QByteArrayView json)
        : _begin(json.data()), _p(json.data()), _end(json.data() + json.size())
    {
    }

    // The entries of "list" in reply order; each gets `remote` (the folder's Remote), `folder` as Parent
    // and its Path as ID when it has none. Reads no field of `folder`, so it may run on another thread.
    QList<FileItem> readEntries(const FileItem& folder, const std::optional<QString>& remote);

    // For reading a reply in runs of entries (ListingStream). Where the first entry starts when the
    // text begins as `{"list":[{`; nullopt when it does not (or not yet).
    std::optional<qsizetype> firstEntry();
    // Reads entries to the end of the text, each followed by a ",", or with `last` to the end of the
    // list and of the reply. False when the text is anything else; readEntries then says why.
    bool readRun(const FileItem& folder, const std::optional<QString>& remote, bool last, QList<FileItem>& out);

private:
    struct Number {
        bool integral = true;
        qint64 integer = 0;
        double real = 0;
    };
    struct Text {
        QByteArrayView raw; // between the quotes
        bool escaped = false;
    };

    FileItem readEntry(const FileItem& folder, const std::optional<QString>& remote);
    // Reads an object, handing each key (decoded when it has escapes) to `member`, which reads the value.
    template <typename Member> void readObject(Member&& member);
    // Reads an array, calling `element` to read each element.
    template <typename Element> void readArray(Element&& element);
    [[noreturn]] void fail(const QString& what) const;
    void skipSpace();
    char peek();
    void expect(char c);
    Text readText();
    QString decode(const Text& text) const;
    Number readNumber();
    qint64 readInteger(QLatin1StringView key);
    bool readBool(QLatin1StringView key);
    bool isNull();
    void skipValue();
    QString internMimeType(const Text& text);
    QString typeAt();

    const char* _begin;
    const char* _p;
    const char* _end;
    QList<std::pair<QByteArray, QString>> _mimeTypes;
    // The folder part of the last path read, shared by the entries that follow in the same folder.
    QByteArrayView _prefixRaw;
    QString _prefix;
};
