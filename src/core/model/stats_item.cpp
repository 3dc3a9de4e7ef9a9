#include "core/model/stats_item.h"

#include "core/json/json_fields.h"
#include "core/json/json_scanner.h"
#include "core/model/record_hash.h"
#include "core/model/record_text.h"

#include <QJsonArray>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
constexpr auto kRecord = "StatsItem"_L1;

QJsonValue transferringJson(const std::optional<QList<TransferringItem>>& list)
{
    if (!list)
        return QJsonValue(QJsonValue::Null);
    QJsonArray out;
    for (const auto& t : *list)
        out.append(t.toJson());
    return out;
}

QString transferringText(const std::optional<QList<TransferringItem>>& list)
{
    if (!list)
        return u"null"_s;
    QStringList parts;
    for (const auto& t : *list)
        parts.append(t.toString());
    return u'[' + parts.join(u", "_s) + u']';
}
} // namespace

StatsItem StatsItem::fromJson(const QJsonObject& json)
{
    using namespace JsonFields;
    StatsItem s;
    s.bytes = optInt(json, "bytes"_L1, kRecord);
    s.checks = optInt(json, "checks"_L1, kRecord);
    s.deletedDirs = optInt(json, "deletedDirs"_L1, kRecord);
    s.deletes = optInt(json, "deletes"_L1, kRecord);
    s.elapsedTime = optReal(json, "elapsedTime"_L1, kRecord);
    s.errors = optInt(json, "errors"_L1, kRecord);
    s.eta = optInt(json, "eta"_L1, kRecord);
    s.fatalError = optBool(json, "fatalError"_L1, kRecord);
    s.lastError = optString(json, "lastError"_L1, kRecord);
    s.renames = optInt(json, "renames"_L1, kRecord);
    s.retryError = optBool(json, "retryError"_L1, kRecord);
    s.serverSideCopies = optInt(json, "serverSideCopies"_L1, kRecord);
    s.serverSideCopyBytes = optInt(json, "serverSideCopyBytes"_L1, kRecord);
    s.serverSideMoveBytes = optInt(json, "serverSideMoveBytes"_L1, kRecord);
    s.serverSideMoves = optInt(json, "serverSideMoves"_L1, kRecord);
    s.speed = optReal(json, "speed"_L1, kRecord);
    s.totalBytes = optInt(json, "totalBytes"_L1, kRecord);
    s.totalChecks = optInt(json, "totalChecks"_L1, kRecord);
    s.totalTransfers = optInt(json, "totalTransfers"_L1, kRecord);
    s.transferTime = optReal(json, "transferTime"_L1, kRecord);
    if (auto list = optArray(json, "transferring"_L1, kRecord)) {
        QList<TransferringItem> items;
        items.reserve(list->size());
        for (const QJsonValue& v : *list) {
            if (!v.isObject())
                throw JsonTypeError(u"StatsItem.transferring: expected objects, got %1"_s.arg(typeName(v)));
            items.append(TransferringItem::fromJson(v.toObject()));
        }
        s.transferring = std::move(items);
    }
    s.transfers = optInt(json, "transfers"_L1, kRecord);
    return s;
}

std::optional<StatsItem> StatsItem::scan(QByteArrayView text)
{
    static constexpr QByteArrayView keys[] = {"bytes",
                                              "checks",
                                              "deletedDirs",
                                              "deletes",
                                              "elapsedTime",
                                              "errors",
                                              "eta",
                                              "fatalError",
                                              "lastError",
                                              "renames",
                                              "retryError",
                                              "serverSideCopies",
                                              "serverSideCopyBytes",
                                              "serverSideMoveBytes",
                                              "serverSideMoves",
                                              "speed",
                                              "totalBytes",
                                              "totalChecks",
                                              "totalTransfers",
                                              "transferTime",
                                              "transferring",
                                              "transfers"};
    StatsItem s;
    JsonScanner scanner(text);
    const auto readList = [&s](JsonScanner& in) {
        if (in.peek() == JsonScanner::Kind::null) {
            std::optional<bool> none;
            return in.readBool(none); // reads the null
        }
        if (!in.beginArray())
            return false;
        QList<TransferringItem> items;
        while (in.nextElement()) {
            std::optional<TransferringItem> item = TransferringItem::scan(in);
            if (!item)
                return false;
            items.append(std::move(*item));
        }
        s.transferring = std::move(items);
        return !in.failed();
    };
    const bool read = scanObject(scanner, keys, [&](std::size_t i, JsonScanner& in) {
        switch (i) {
        case 0:
            return in.readInt(s.bytes);
        case 1:
            return in.readInt(s.checks);
        case 2:
            return in.readInt(s.deletedDirs);
        case 3:
            return in.readInt(s.deletes);
        case 4:
            return in.readReal(s.elapsedTime);
        case 5:
            return in.readInt(s.errors);
        case 6:
            return in.readInt(s.eta);
        case 7:
            return in.readBool(s.fatalError);
        case 8:
            return in.readString(s.lastError);
        case 9:
            return in.readInt(s.renames);
        case 10:
            return in.readBool(s.retryError);
        case 11:
            return in.readInt(s.serverSideCopies);
        case 12:
            return in.readInt(s.serverSideCopyBytes);
        case 13:
            return in.readInt(s.serverSideMoveBytes);
        case 14:
            return in.readInt(s.serverSideMoves);
        case 15:
            return in.readReal(s.speed);
        case 16:
            return in.readInt(s.totalBytes);
        case 17:
            return in.readInt(s.totalChecks);
        case 18:
            return in.readInt(s.totalTransfers);
        case 19:
            return in.readReal(s.transferTime);
        case 20:
            return readList(in);
        default:
            return in.readInt(s.transfers);
        }
    });
    if (!read || !scanner.atEnd())
        return std::nullopt;
    return s;
}

QJsonObject StatsItem::toJson() const
{
    using JsonFields::orNull;
    return QJsonObject{
        {u"bytes"_s, orNull(bytes)},
        {u"checks"_s, orNull(checks)},
        {u"deletedDirs"_s, orNull(deletedDirs)},
        {u"deletes"_s, orNull(deletes)},
        {u"elapsedTime"_s, orNull(elapsedTime)},
        {u"errors"_s, orNull(errors)},
        {u"eta"_s, orNull(eta)},
        {u"fatalError"_s, orNull(fatalError)},
        {u"lastError"_s, orNull(lastError)},
        {u"renames"_s, orNull(renames)},
        {u"retryError"_s, orNull(retryError)},
        {u"serverSideCopies"_s, orNull(serverSideCopies)},
        {u"serverSideCopyBytes"_s, orNull(serverSideCopyBytes)},
        {u"serverSideMoveBytes"_s, orNull(serverSideMoveBytes)},
        {u"serverSideMoves"_s, orNull(serverSideMoves)},
        {u"speed"_s, orNull(speed)},
        {u"totalBytes"_s, orNull(totalBytes)},
        {u"totalChecks"_s, orNull(totalChecks)},
        {u"totalTransfers"_s, orNull(totalTransfers)},
        {u"transferTime"_s, orNull(transferTime)},
        {u"transferring"_s, transferringJson(transferring)},
        {u"transfers"_s, orNull(transfers)},
    };
}

QString StatsItem::toString() const
{
    return RecordText::Builder(kRecord)
        .add("bytes"_L1, bytes)
        .add("checks"_L1, checks)
        .add("deletedDirs"_L1, deletedDirs)
        .add("deletes"_L1, deletes)
        .add("elapsedTime"_L1, elapsedTime)
        .add("errors"_L1, errors)
        .add("eta"_L1, eta)
        .add("fatalError"_L1, fatalError)
        .add("lastError"_L1, lastError)
        .add("renames"_L1, renames)
        .add("retryError"_L1, retryError)
        .add("serverSideCopies"_L1, serverSideCopies)
        .add("serverSideCopyBytes"_L1, serverSideCopyBytes)
        .add("serverSideMoveBytes"_L1, serverSideMoveBytes)
        .add("serverSideMoves"_L1, serverSideMoves)
        .add("speed"_L1, speed)
        .add("totalBytes"_L1, totalBytes)
        .add("totalChecks"_L1, totalChecks)
        .add("totalTransfers"_L1, totalTransfers)
        .add("transferTime"_L1, transferTime)
        .add("transferring"_L1, transferringText(transferring))
        .add("transfers"_L1, transfers)
        .text();
}

size_t qHash(const StatsItem& s, size_t seed)
{
    return RecordHash::combine(seed, "StatsItem", s.bytes, s.checks, s.deletedDirs, s.deletes, s.elapsedTime, s.errors,
                               s.eta, s.fatalError, s.lastError, s.renames, s.retryError, s.serverSideCopies,
                               s.serverSideCopyBytes, s.serverSideMoveBytes, s.serverSideMoves, s.speed, s.totalBytes,
                               s.totalChecks, s.totalTransfers, s.transferTime, s.transferring, s.transfers);
}
