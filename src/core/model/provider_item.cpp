#include "core/model/provider_item.h"

#include "core/json/json_fields.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {
Option dropboxBusinessOption()
{
    Option o;
    o.name = u"dropbox_business"_s;
    o.fieldName = u"dropbox_business"_s;
    o.help = u"Set to true if you are using Dropbox Business."_s;
    o.type = u"bool"_s;
    o.defaultStr = u"false"_s;
    o.valueText = o.defaultStr;
    return o;
}
} // namespace

ProviderItem ProviderItem::fromJson(const QJsonObject& json)
{
    using namespace JsonFields;
    constexpr auto record = "ProviderItem"_L1;
    ProviderItem p;
    p.name = requireString(json, "Name"_L1, record);
    p.description = requireString(json, "Description"_L1, record);
    p.prefix = optString(json, "Prefix"_L1, record).value_or(QString());
    if (const auto list = optArray(json, "Options"_L1, record)) {
        p.options.reserve(list->size());
        for (const QJsonValue& v : *list) {
            if (!v.isObject())
                throw JsonTypeError(u"ProviderItem.Options: expected objects, got %1"_s.arg(typeName(v)));
            p.options.append(Option::fromJson(v.toObject()));
        }
    }
    if (p.name == u"s3"_s) {
        for (Option& o : p.options) {
            if (o.name == u"provider"_s)
                o.required = true;
        }
    } else if (p.name == u"dropbox"_s) {
        p.options.append(dropboxBusinessOption());
    }
    return p;
}

ProviderItem ProviderItem::copy(const ProviderItem& other)
{
    ProviderItem p;
    p.name = other.name;
    p.description = other.description;
    p.prefix = other.prefix;
    p.options.reserve(other.options.size());
    for (const Option& o : other.options)
        p.options.append(Option::copy(o));
    return p;
}

QString ProviderItem::providerValue() const
{
    for (const Option& o : options) {
        if (o.name == u"provider"_s)
            return o.valueText;
    }
    return QString();
}
