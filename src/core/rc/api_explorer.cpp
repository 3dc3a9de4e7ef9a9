// The rc queries of the explorer's own checks.
#include "core/rc/api.h"

#include "core/json/json_body.h"
#include "core/log/program_log.h"
#include "core/rc/api_reply.h"

#include <QJsonObject>

// Three outcomes are kept apart: a null "item" means rclone looked and found nothing, an object
// with a text "Name" gives that name, and a failed request answers StatReply{} with `answered`
// false.
QCoro::Task<API::StatReply> API::statItem(QString fs, QString remote)
{
    const QByteArray body = JsonBody().add(QStringLiteral("fs"), fs).add(QStringLiteral("remote"), remote).toJson();
    return apireply::query<StatReply>(
        QStringLiteral("operations/stat"), body, QStringLiteral("Failed to stat. Status Code: "),
        QStringLiteral("statItem - Error: "),
        [](const QByteArray& reply) {
            const QJsonValue item = apireply::decodeObject(reply).value(QStringLiteral("item"));
            // Only an explicit null counts as an empty place. A reply without "item" yields an
            // undefined value, which is not null, so it runs on to the throw instead of passing
            // for "nothing there".
            if (item.isNull())
                return StatReply{true, std::nullopt};
            const QJsonValue name = item.toObject().value(QStringLiteral("Name"));
            if (!name.isString())
                throw std::runtime_error("\"item\" has no name");
            return StatReply{true, name.toString()};
        },
        [](const QString&) { return StatReply{}; });
}

// Posts directly because the caller needs a time-out told apart from a refusal. The body of a 200
// is not read: that rclone could stat the root is the whole answer.
QCoro::Task<API::ReachReply> API::reachError(QString fs, std::chrono::milliseconds timeout)
{
    const QByteArray body = JsonBody().add(QStringLiteral("fs"), fs).add(QStringLiteral("remote"), QString()).toJson();
    const QString endpoint = QStringLiteral("operations/stat");
    const std::optional<std::chrono::milliseconds> bound = timeout;
    const RcResponse r = co_await post(endpoint, body, bound);
    if (r.status == 200)
        co_return ReachReply{ReachReply::Outcome::reached, {}};
    if (r.status == 0)
        co_return ReachReply{r.timedOut ? ReachReply::Outcome::timedOut : ReachReply::Outcome::noReply, {}};
    // rclone's own words ({"error": "..."}), else the status.
    QString error;
    // A body that is no JSON object leaves `error` empty, so a bare 502 reads "HTTP 502".
    try {
        error = apireply::decodeObject(r.body).value(QStringLiteral("error")).toString().trimmed();
    } catch (const std::exception&) {
    }
    co_return ReachReply{ReachReply::Outcome::refused,
                         error.isEmpty() ? QStringLiteral("HTTP %1").arg(r.status) : error};
}

QCoro::Task<std::optional<qint64>> API::countFiles(QString fs, std::chrono::milliseconds timeout)
{
    const QByteArray body = JsonBody().add(QStringLiteral("fs"), fs).toJson();
    const QString endpoint = QStringLiteral("operations/size");
    const std::optional<std::chrono::milliseconds> bound = timeout;
    const RcResponse r = co_await post(endpoint, body, bound);
    if (r.status != 200) {
        appLogWarning(QStringLiteral("Counting the files of %1 failed: %2").arg(fs, r.error));
        co_return std::nullopt;
    }
    try {
        const QJsonValue count = apireply::decodeObject(r.body).value(QStringLiteral("count"));
        // Zero is a valid count (an empty storage); a missing, non-numeric or negative one becomes
        // "not known".
        if (count.isDouble() && count.toDouble() >= 0)
            co_return qint64(count.toDouble());
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}
