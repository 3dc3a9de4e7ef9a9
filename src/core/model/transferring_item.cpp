#include "core/model/transferring_item.h"

#include "core/json/json_fields.h"
#include "core/json/json_scanner.h"
#include "core/model/record_hash.h"
#include "core/model/record_text.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kRecord = "TransferringItem"_L1;
}

TransferringItem TransferringItem::fromJson(const QJsonObject& json)
{
    using namespace JsonFields;
    TransferringItem t;
    t.bytes = optInt(json, "bytes"_L1, kRecord);
    t.eta = optInt(json, "eta"_L1, kRecord);
    t.group = optString(json, "group"_L1, kRecord);
    t.name = requireString(json, "name"_L1, kRecord);
    t.percentage = optInt(json, "percentage"_L1, kRecord);
    t.size = requireInt(json, "size"_L1, kRecord);
    t.speed = optReal(json, "speed"_L1, kRecord);
    t.speedAvg = optReal(json, "speedAvg"_L1, kRecord);
    t.isWaiting = optBool(json, "isWaiting"_L1, kRecord).value_or(false);
    return t;
}

std::optional<TransferringItem> TransferringItem::scan(JsonScanner& scanner)
{
    static constexpr QByteArrayView keys[] = {"bytes", "eta",   "group",    "name",     "percentage",
                                              "size",  "speed", "speedAvg", "isWaiting"};
    TransferringItem t;
    std::optional<QString> name;
    std::optional<qint64> size;
    std::optional<bool> waiting;
    const bool read = scanObject(scanner, keys, [&](std::size_t i, JsonScanner& s) {
        switch (i) {
        case 0:
            return s.readInt(t.bytes);
        case 1:
            return s.readInt(t.eta);
        case 2:
            return s.readString(t.group);
        case 3:
            return s.readString(name);
        case 4:
            return s.readInt(t.percentage);
        case 5:
            return s.readInt(size);
        case 6:
            return s.readReal(t.speed);
        case 7:
            return s.readReal(t.speedAvg);
        default:
            return s.readBool(waiting);
        }
    });
    // A missing name or size is the general reader's error to report.
    if (!read || !name || !size) {
        scanner.fail();
        return std::nullopt;
    }
    t.name = std::move(*name);
    t.size = *size;
    t.isWaiting = waiting.value_or(false);
    return t;
}

QJsonObject TransferringItem::toJson() const
{
    using JsonFields::orNull;
    return QJsonObject{
        {u"bytes"_s, orNull(bytes)},           {u"eta"_s, orNull(eta)},
        {u"group"_s, orNull(group)},           {u"name"_s, name},
        {u"percentage"_s, orNull(percentage)}, {u"size"_s, size},
        {u"speed"_s, orNull(speed)},           {u"speedAvg"_s, orNull(speedAvg)},
        {u"isWaiting"_s, isWaiting},
    };
}

QString TransferringItem::toString() const
{
    return RecordText::Builder(kRecord)
        .add("bytes"_L1, bytes)
        .add("eta"_L1, eta)
        .add("group"_L1, group)
        .add("name"_L1, name)
        .add("percentage"_L1, percentage)
        .add("size"_L1, size)
        .add("speed"_L1, speed)
        .add("speedAvg"_L1, speedAvg)
        .add("isWaiting"_L1, isWaiting)
        .text();
}

size_t qHash(const TransferringItem& t, size_t seed)
{
    return RecordHash::combine(seed, "TransferringItem", t.bytes, t.eta, t.group, t.name, t.percentage, t.size, t.speed,
                               t.speedAvg, t.isWaiting);
}
