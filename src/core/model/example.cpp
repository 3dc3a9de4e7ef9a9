#include "core/model/example.h"

#include "core/json/json_fields.h"

using namespace Qt::StringLiterals;

Example Example::fromJson(const QJsonObject& json)
{
    constexpr auto record = "Example"_L1;
    return Example{JsonFields::requireString(json, "Value"_L1, record),
                   JsonFields::requireString(json, "Help"_L1, record),
                   JsonFields::optString(json, "Provider"_L1, record)};
}
