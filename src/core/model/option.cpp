#include "core/model/option.h"

#include "core/json/json_fields.h"

#include <QJsonArray>

#include <algorithm>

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
    o.sensitive = optBool(json, "Sensitive"_L1, record);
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

bool Option::isNamedLikeSecret(const QString& name)
{
    const QStringList words = name.toLower().split(u'_', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    // Where a secret is kept, fetched or how long it lasts is not the secret itself.
    static const QStringList about{u"file"_s,    u"url"_s,   u"command"_s, u"expiry"_s, u"duration"_s,
                                   u"version"_s, u"agent"_s, u"only"_s,    u"type"_s};
    if (about.contains(words.last()))
        return false;
    static const QStringList secret{u"key"_s,         u"token"_s,         u"secret"_s,  u"password"_s,
                                    u"pass"_s,        u"pem"_s,           u"cookies"_s, u"credential"_s,
                                    u"credentials"_s, u"authorization"_s, u"session"_s};
    return std::any_of(words.cbegin(), words.cend(), [](const QString& w) { return secret.contains(w); });
}

bool Option::holdsSecret() const
{
    if (isPassword)
        return true;
    // A yes-or-no option reveals nothing.
    if (type == u"bool")
        return false;
    if (sensitive)
        return *sensitive;
    return isNamedLikeSecret(name);
}

Option Option::copy(const Option& other)
{
    Option o = other;
    o.valueText = o.defaultStr;
    return o;
}
