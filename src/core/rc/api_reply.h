#pragma once

#include "core/log/program_log.h"
#include "core/rc/api.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>

// Reading rc replies the same way in every operation of the client.
namespace apireply {

// The reply as a JSON object; throws std::runtime_error when it is not one.
QJsonObject decodeObject(const QByteArray& body);

// "Status Code: " and the code, the details of a refusal line in the job state log.
QString statusCodeDetails(int status);

// The object written back as compact JSON.
QString compact(const QJsonObject& object);

// Each element of the reply's list under `key` read with `read`; throws std::runtime_error when the
// list is missing or an element is not an object.
template <typename T> QList<T> readObjectList(const QByteArray& body, const QString& key, T (*read)(const QJsonObject&))
{
    const QJsonValue list = decodeObject(body).value(key);
    if (!list.isArray())
        throw std::runtime_error("\"" + key.toStdString() + "\" is not a list");
    QList<T> out;
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject())
            throw std::runtime_error("an element of \"" + key.toStdString() + "\" is not an object");
        out.append(read(entry.toObject()));
    }
    return out;
}

// The uniform query of the client, which writes no job state log: on 200 the reply read by `parse`;
// on another status the error line `refusalLine` and the code; on a failure (no reply, or `parse`
// threw) the line `failurePrefix` and the error's text. Both give `neutral` of the line's text.
template <typename T, typename Parse, typename Neutral>
QCoro::Task<T> query(QString endpoint, QByteArray body, QString refusalLine, QString failurePrefix, Parse parse,
                     Neutral neutral)
{
    QString error;
    try {
        const API::RcResponse r = co_await API::post(endpoint, body);
        if (r.status == 200)
            co_return parse(r.body);
        if (r.status != 0) {
            const QString line = refusalLine + QString::number(r.status);
            appLogError(line);
            co_return neutral(line);
        }
        error = r.error;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    appLogError(failurePrefix + error);
    co_return neutral(error);
}

} // namespace apireply
