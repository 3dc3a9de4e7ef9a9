// The rc queries of the explorer's own checks.
#include "core/rc/api.h"

#include "core/json/json_body.h"
#include "core/rc/api_reply.h"

QCoro::Task<API::StatReply> API::statItem(QString fs, QString remote)
{
    const QByteArray body = JsonBody().add(QStringLiteral("fs"), fs).add(QStringLiteral("remote"), remote).toJson();
    return apireply::query<StatReply>(
        QStringLiteral("operations/stat"), body, QStringLiteral("Failed to stat. Status Code: "),
        QStringLiteral("statItem - Error: "),
        [](const QByteArray& reply) {
            const QJsonValue item = apireply::decodeObject(reply).value(QStringLiteral("item"));
            if (item.isNull())
                return StatReply{true, std::nullopt};
            const QJsonValue name = item.toObject().value(QStringLiteral("Name"));
            if (!name.isString())
                throw std::runtime_error("\"item\" has no name");
            return StatReply{true, name.toString()};
        },
        [](const QString&) { return StatReply{}; });
}
