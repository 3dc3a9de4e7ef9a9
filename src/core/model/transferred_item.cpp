#include "core/model/transferred_item.h"

#include "core/json/json_fields.h"
#include "core/json/json_scanner.h"
#include "core/model/record_hash.h"
#include "core/model/record_text.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {
constexpr auto kRecord = "TransferredItem"_L1;

QString twoDigits(qint64 n)
{
    return QString::number(n).rightJustified(2, u'0');
}
} // namespace

std::optional<qint64> isoDateTimeToMicros(const QString& text)
{
    QString s = text;
    qint64 fraction = 0;
    const qsizetype t = s.indexOf(u'T');
    if (t < 0)
        return std::nullopt;
    if (const qsizetype dot = s.indexOf(u'.', t); dot >= 0) {
        qsizetype end = dot + 1;
        while (end < s.size() && s[end] >= u'0' && s[end] <= u'9')
            ++end;
        if (end == dot + 1)
            return std::nullopt;
        fraction = (s.mid(dot + 1, end - dot - 1) + u"000000"_s).left(6).toLongLong();
        s.remove(dot, end - dot);
    }
    const QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid())
        return std::nullopt;
    return dt.toMSecsSinceEpoch() * 1000 + fraction;
}

TransferredItem TransferredItem::fromJson(const QJsonObject& json)
{
    using namespace JsonFields;
    TransferredItem t;
    t.error = optString(json, "error"_L1, kRecord);
    t.name = optString(json, "name"_L1, kRecord);
    t.size = optInt(json, "size"_L1, kRecord);
    t.bytes = optInt(json, "bytes"_L1, kRecord);
    t.checked = optBool(json, "checked"_L1, kRecord);
    t.startedAt = optString(json, "started_at"_L1, kRecord);
    t.completedAt = optString(json, "completed_at"_L1, kRecord);
    t.group = optString(json, "group"_L1, kRecord);
    return t;
}

std::optional<QList<TransferredItem>> TransferredItem::scanList(QByteArrayView text)
{
    static constexpr QByteArrayView listKey[] = {"transferred"};
    static constexpr QByteArrayView keys[] = {"error",   "name",       "size",         "bytes",
                                              "checked", "started_at", "completed_at", "group"};
    std::optional<QList<TransferredItem>> items;
    JsonScanner scanner(text);
    const auto readItem = [](JsonScanner& in, TransferredItem& t) {
        return scanObject(in, keys, [&t](std::size_t i, JsonScanner& s) {
            switch (i) {
            case 0:
                return s.readString(t.error);
            case 1:
                return s.readString(t.name);
            case 2:
                return s.readInt(t.size);
            case 3:
                return s.readInt(t.bytes);
            case 4:
                return s.readBool(t.checked);
            case 5:
                return s.readString(t.startedAt);
            case 6:
                return s.readString(t.completedAt);
            default:
                return s.readString(t.group);
            }
        });
    };
    const bool read = scanObject(scanner, listKey, [&](std::size_t, JsonScanner& in) {
        // A null or missing list is the general reader's error to report.
        if (!in.beginArray())
            return false;
        QList<TransferredItem> list;
        while (in.nextElement()) {
            TransferredItem t;
            if (!readItem(in, t))
                return false;
            list.append(std::move(t));
        }
        items = std::move(list);
        return !in.failed();
    });
    if (!read || !scanner.atEnd() || !items)
        return std::nullopt;
    return items;
}

QJsonObject TransferredItem::toJson() const
{
    using JsonFields::orNull;
    return QJsonObject{
        {u"error"_s, orNull(error)},
        {u"name"_s, orNull(name)},
        {u"size"_s, orNull(size)},
        {u"bytes"_s, orNull(bytes)},
        {u"checked"_s, orNull(checked)},
        {u"started_at"_s, orNull(startedAt)},
        {u"completed_at"_s, orNull(completedAt)},
        {u"group"_s, orNull(group)},
    };
}

QString TransferredItem::toString() const
{
    return RecordText::Builder(kRecord)
        .add("error"_L1, error)
        .add("name"_L1, name)
        .add("size"_L1, size)
        .add("bytes"_L1, bytes)
        .add("checked"_L1, checked)
        .add("started_at"_L1, startedAt)
        .add("completed_at"_L1, completedAt)
        .add("group"_L1, group)
        .text();
}

QString TransferredItem::getTransferTime() const
{
    if (!startedAt || !completedAt)
        return QString();
    const auto start = isoDateTimeToMicros(*startedAt);
    const auto end = isoDateTimeToMicros(*completedAt);
    if (!start || !end || *end < *start)
        return QString();
    const qint64 seconds = (*end - *start) / 1'000'000;
    return twoDigits(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':' + twoDigits(seconds % 60);
}

size_t qHash(const TransferredItem& t, size_t seed)
{
    return RecordHash::combine(seed, "TransferredItem", t.error, t.name, t.size, t.bytes, t.checked, t.startedAt,
                               t.completedAt, t.group);
}
