/*
 * Finds which configuration file to hand to a command that rclone runs as its own process. The
 * sources are tried in order of directness: the program's settings, rclone's own answer, then a
 * guess that has to be proven by comparing two dumps of the remotes. The first source that settles
 * it ends the search. Where none does, the answer stays not known and carries a localized reason,
 * while the technical cause goes to the program log.
 */
#include "core/controller/jobs/command_config.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/program/settings_controller.h"
#include "core/json/json_body.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/rc/api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// `rclone config file` says "Configuration file is stored at:\n<path>\n" (or that none exists yet).
QString pathInConfigFileText(const QString& text)
{
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    // The path is the second non-empty line: "Configuration file is stored
    // at:\n/home/me/rclone.conf\n" splits into two parts and index 1 is the path. A single line
    // gives an empty string, which the caller takes as no path found.
    return lines.size() >= 2 ? lines.at(1).trimmed() : QString();
}

// The configuration a command reads, as `rclone config dump` prints it; none when it could not be run.
QCoro::Task<std::optional<QJsonObject>> commandDump(QString path)
{
    QJsonArray arg{u"dump"_s};
    if (!path.isEmpty())
        arg.append(u"--config="_s + path);
    const QByteArray body = JsonBody()
                                .add(u"command"_s, u"config"_s)
                                .add(u"arg"_s, arg)
                                .add(u"returnType"_s, u"COMBINED_OUTPUT"_s)
                                .toJson();
    const QString endpoint = u"core/command"_s;
    const API::RcResponse r = co_await API::post(endpoint, body);
    const QJsonObject reply = QJsonDocument::fromJson(r.body).object();
    // A command that ran and failed can still come back with status 200, so the reply's own error
    // flag is checked too.
    if (r.status != 200 || reply.value(u"error"_s).toBool())
        co_return std::nullopt;
    const QString text = reply.value(u"result"_s).toString();
    // The combined output can carry log lines around the JSON, so only the span from the first to
    // the last brace is parsed. With "NOTICE: x\n{"gd":{}}\n", first is 10 and last is 18, which
    // cuts out 9 characters.
    const qsizetype first = text.indexOf(u'{');
    const qsizetype last = text.lastIndexOf(u'}');
    if (first < 0 || last < first)
        co_return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.mid(first, last - first + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        co_return std::nullopt;
    co_return doc.object();
}

} // namespace

QCoro::Task<CommandConfig::Answer> CommandConfig::forSelectedConnection()
{
    Answer answer;
    const std::optional<ConnectionInfo> selected = ConnectionController::instance().selectedConnection();
    if (selected && selected->isInternal) {
        // The program started that rclone with this file (or learnt it from rclone once it ran).
        const QString given = SettingsController::instance().value().localRcloneConfigLocation.trimmed();
        // A blank setting proves nothing about the file in use, so rclone is asked instead.
        if (!given.isEmpty()) {
            answer.known = true;
            answer.path = given;
            co_return answer;
        }
    }
    const QString pathsEndpoint = u"config/paths"_s;
    const QByteArray empty = QByteArrayLiteral("{}");
    const API::RcResponse paths = co_await API::post(pathsEndpoint, empty);
    if (paths.status == 200) {
        const QJsonValue config = QJsonDocument::fromJson(paths.body).object().value(u"config"_s);
        if (config.isString()) {
            answer.known = true;
            answer.path = config.toString();
            co_return answer;
        }
    }
    const AppLocalizations& l = AppLocalizations::of();
    // Only a 404, rclone's reply to a call it does not have, leads on to the fallback. Any other
    // status ends here, also a 200 whose reply held no path as text.
    if (paths.status != 404) {
        appLogError(u"The configuration file of rclone's commands is not known: "_s +
                    (paths.error.isEmpty() ? u"Status Code: "_s + QString::number(paths.status) : paths.error));
        answer.reason = l.commandConfigUnknown();
        co_return answer;
    }
    // rclone before 1.61: a command finds its file as rclone does by default (its environment, its home),
    // which need not be the daemon's own (`rclone rcd --config=...`). It is taken only when the command
    // reads what the daemon holds.
    const QByteArray fileBody = JsonBody().add(u"command"_s, u"config"_s).add(u"arg"_s, QJsonArray{u"file"_s}).toJson();
    const QString commandEndpoint = u"core/command"_s;
    const API::RcResponse file = co_await API::post(commandEndpoint, fileBody);
    const QJsonObject fileReply = QJsonDocument::fromJson(file.body).object();
    const QString commandPath = file.status == 200 && !fileReply.value(u"error"_s).toBool()
                                    ? pathInConfigFileText(fileReply.value(u"result"_s).toString())
                                    : QString();
    const QString dumpEndpoint = u"config/dump"_s;
    const API::RcResponse daemon = co_await API::post(dumpEndpoint, empty);
    // The found path is passed explicitly, so the comparison tests the very file that would be
    // returned.
    const std::optional<QJsonObject> command = co_await commandDump(commandPath);
    const QJsonDocument daemonDump = QJsonDocument::fromJson(daemon.body);
    // The test for a missing dump must stand before the dereference. Objects compare by content: a
    // daemon holding gd and s3 against a command that reads only gd is refused.
    if (commandPath.isEmpty() || daemon.status != 200 || !daemonDump.isObject() || !command ||
        *command != daemonDump.object()) {
        appLogError(u"The configuration file of rclone's commands is not known: "
                    "a command would not read the remotes of the connection's rclone"_s);
        answer.reason = l.commandConfigUnknown();
        co_return answer;
    }
    answer.known = true;
    answer.path = commandPath;
    co_return answer;
}
