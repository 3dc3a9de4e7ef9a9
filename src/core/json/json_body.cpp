#include "core/json/json_body.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QByteArray encodeValue(const QJsonValue& v)
{
    // Wrapping in an array is the only public way to encode a lone value with Qt's escaping rules.
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}
} // namespace

JsonBody& JsonBody::add(const QString& key, const QJsonValue& value)
{
    _entries.append({key, value, {}});
    return *this;
}

JsonBody& JsonBody::add(const QString& key, const JsonBody& nested)
{
    _entries.append({key, QJsonValue(), nested.toJson()});
    return *this;
}

QByteArray JsonBody::toJson() const
{
    QByteArray out("{");
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (i)
            out += ',';
        out += encodeValue(QJsonValue(_entries[i].key));
        out += ':';
        out += _entries[i].nested.isEmpty() ? encodeValue(_entries[i].value) : _entries[i].nested;
    }
    out += '}';
    return out;
}
