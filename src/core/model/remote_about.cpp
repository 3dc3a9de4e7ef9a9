#include "core/model/remote_about.h"

#include "core/json/json_fields.h"

using namespace Qt::StringLiterals;

RemoteAbout RemoteAbout::fromJson(const QJsonObject& json)
{
    using JsonFields::optWholeInt;
    constexpr auto record = "RemoteAbout"_L1;
    const qint64 free = optWholeInt(json, "free"_L1, record).value_or(-1);
    const qint64 other = optWholeInt(json, "other"_L1, record).value_or(-1);
    const qint64 used = optWholeInt(json, "used"_L1, record).value_or(-1);
    optWholeInt(json, "total"_L1, record); // checked, not kept
    return RemoteAbout(free, other, used);
}
