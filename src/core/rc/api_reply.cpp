#include "core/rc/api_reply.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <stdexcept>

namespace apireply {

QJsonObject decodeObject(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error("The reply is not JSON: " + error.errorString().toStdString());
    if (!doc.isObject())
        throw std::runtime_error("The reply is not a JSON object");
    return doc.object();
}

QString statusCodeDetails(int status)
{
    return QStringLiteral("Status Code: ") + QString::number(status);
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace apireply
