#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Reading rc replies the same way in every operation of the client.
namespace apireply {

// The reply as a JSON object; throws std::runtime_error when it is not one.
QJsonObject decodeObject(const QByteArray& body);

// "Status Code: " and the code, the details of a refusal line in the job state log.
QString statusCodeDetails(int status);

// The object written back as compact JSON.
QString compact(const QJsonObject& object);

} // namespace apireply
