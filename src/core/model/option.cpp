#include "model/option.h"

#include "rc/json_fields.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

Option Option::fromJson(const QJsonObject& json)
{
    using namespace JsonFields;
    constexpr auto record = "Option"_L1;
    Option o;
    o.name = requireString(json, "Name"_L1, record);
    o.fieldName = optString(json, "FieldName"_L1, record).value_or(QString());
    o.help = requireString(json, "Help"_L1, record);
    o.help.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ');
    o.groups = optString(json, "Groups"_L1, record);
    o.provider = optString(json, "Provider"_L1, record);
    o.required = requireBool(json, "Required"_L1, record);
    o.isPassword = requireBool(json, "IsPassword"_L1, record);
    o.advanced = requireBool(json, "Advanced"_L1, record);
    o.type = requireString(json, "Type"_L1, record);
    o.hide = int(optInt(json, "Hide"_L1, record).value_or(0));
    o.defaultStr = optString(json, "DefaultStr"_L1, record).value_or(QString());
    // Only a text or a bool is taken as it stands: a number may be a size, which rclone would read back
    // in KiB without its suffix.
    if (const QJsonValue d = json.value("Default"_L1); d.isString())
        o.exactDefault = d.toString();
    else if (d.isBool())
        o.exactDefault = d.toBool() ? u"true"_s : u"false"_s;
    QList<Example> examples;
    if (const auto list = optArray(json, "Examples"_L1, record)) {
        for (const QJsonValue& v : *list) {
            if (!v.isObject())
                throw JsonTypeError(u"Option.Examples: expected objects, got %1"_s.arg(typeName(v)));
            examples.append(Example::fromJson(v.toObject()));
        }
    }
    o.examples = std::move(examples);
    o.valueText = o.defaultStr;
    return o;
}

Option Option::copy(const Option& other)
{
    Option o = other;
    o.valueText = o.defaultStr;
    return o;
}
