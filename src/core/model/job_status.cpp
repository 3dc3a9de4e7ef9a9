#include "core/model/job_status.h"

#include "core/json/json_fields.h"
#include "core/json/json_scanner.h"
#include "core/model/record_hash.h"
#include "core/model/record_text.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kRecord = "JobStatus"_L1;
}

JobStatus JobStatus::fromJson(const QJsonObject& json)
{
    using namespace JsonFields;
    JobStatus s;
    s.id = requireInt(json, "id"_L1, kRecord);
    s.startTime = optString(json, "startTime"_L1, kRecord);
    s.endTime = optString(json, "endTime"_L1, kRecord);
    s.finished = optBool(json, "finished"_L1, kRecord);
    s.success = optBool(json, "success"_L1, kRecord);
    s.error = optString(json, "error"_L1, kRecord);
    s.group = optString(json, "group"_L1, kRecord);
    s.output = optObject(json, "output"_L1, kRecord);
    return s;
}

std::optional<JobStatus> JobStatus::scan(QByteArrayView text)
{
    static constexpr QByteArrayView keys[] = {"id",      "startTime", "endTime", "finished",
                                              "success", "error",     "group",   "output"};
    JobStatus s;
    std::optional<qint64> id;
    JsonScanner scanner(text);
    const bool read = scanObject(scanner, keys, [&](std::size_t i, JsonScanner& in) {
        switch (i) {
        case 0:
            return in.readInt(id);
        case 1:
            return in.readString(s.startTime);
        case 2:
            return in.readString(s.endTime);
        case 3:
            return in.readBool(s.finished);
        case 4:
            return in.readBool(s.success);
        case 5:
            return in.readString(s.error);
        case 6:
            return in.readString(s.group);
        default:
            return in.readObject(s.output);
        }
    });
    // A missing id is the general reader's error to report.
    if (!read || !scanner.atEnd() || !id)
        return std::nullopt;
    s.id = *id;
    return s;
}

QJsonObject JobStatus::toJson() const
{
    using JsonFields::orNull;
    return QJsonObject{
        {u"id"_s, id},
        {u"startTime"_s, orNull(startTime)},
        {u"endTime"_s, orNull(endTime)},
        {u"finished"_s, orNull(finished)},
        {u"success"_s, orNull(success)},
        {u"error"_s, orNull(error)},
        {u"group"_s, orNull(group)},
        {u"output"_s, orNull(output)},
    };
}

QString JobStatus::toString() const
{
    return RecordText::Builder(kRecord)
        .add("id"_L1, id)
        .add("startTime"_L1, startTime)
        .add("endTime"_L1, endTime)
        .add("finished"_L1, finished)
        .add("success"_L1, success)
        .add("error"_L1, error)
        .add("group"_L1, group)
        .add("output"_L1, output)
        .text();
}

size_t qHash(const JobStatus& s, size_t seed)
{
    return RecordHash::combine(seed, "JobStatus", s.id, s.startTime, s.endTime, s.finished, s.success, s.error, s.group,
                               s.output);
}
