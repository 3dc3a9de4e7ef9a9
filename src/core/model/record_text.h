#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

// The printed forms of the rc records: "Type(field: value, ...)", absent values as "null".
namespace RecordText {

inline QString value(const QString& v)
{
    return v;
}
inline QString value(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString value(qint64 v)
{
    return QString::number(v);
}
inline QString value(int v)
{
    return QString::number(v);
}
inline QString value(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}
inline QString value(const QJsonObject& v)
{
    return QString::fromUtf8(QJsonDocument(v).toJson(QJsonDocument::Compact));
}
template <typename T> QString value(const std::optional<T>& v)
{
    return v ? value(*v) : QStringLiteral("null");
}

// Collects "name: value" pairs and closes them into the printed form.
class Builder {
public:
    explicit Builder(QLatin1StringView type) : _type(type) {}
    template <typename T> Builder& add(QLatin1StringView name, const T& v)
    {
        _parts.append(QString(name) + QStringLiteral(": ") + value(v));
        return *this;
    }
    QString text() const
    {
        return QString(_type) + QLatin1Char('(') + _parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

private:
    QLatin1StringView _type;
    QStringList _parts;
};

} // namespace RecordText
