#include "core/model/disk_usage.h"

#include "core/json/json_fields.h"
#include "core/model/record_hash.h"
#include "core/model/record_text.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
constexpr auto kRecord = "DiskUsage"_L1;
}

DiskUsage DiskUsage::fromJson(const QJsonObject& json)
{
    using namespace JsonFields;
    DiskUsage u;
    u.dir = requireString(json, "dir"_L1, kRecord);
    const QJsonObject info = requireObject(json, "info"_L1, kRecord);
    for (auto it = info.begin(); it != info.end(); ++it)
        u.info.insert(it.key(), wholeInt(it.value(), u"DiskUsage.info.%1"_s.arg(it.key())));
    return u;
}

QJsonObject DiskUsage::toJson() const
{
    QJsonObject infoJson;
    for (auto it = info.begin(); it != info.end(); ++it)
        infoJson.insert(it.key(), it.value());
    return QJsonObject{{u"dir"_s, dir}, {u"info"_s, infoJson}};
}

QString DiskUsage::toString() const
{
    QStringList entries;
    for (auto it = info.begin(); it != info.end(); ++it)
        entries.append(it.key() + u": "_s + QString::number(it.value()));
    return RecordText::Builder(kRecord).add("dir"_L1, dir).add("info"_L1, u'{' + entries.join(u", "_s) + u'}').text();
}

size_t qHash(const DiskUsage& u, size_t seed)
{
    size_t h = RecordHash::combine(seed, "DiskUsage", u.dir);
    for (auto it = u.info.begin(); it != u.info.end(); ++it)
        h = RecordHash::field(RecordHash::field(h, it.key()), it.value());
    return h;
}
