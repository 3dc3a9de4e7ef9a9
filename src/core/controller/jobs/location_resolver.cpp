#include "core/controller/jobs/location_resolver.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/jobs/sync_job_runner.h"
#include "core/json/json_body.h"
#include "core/log/program_log.h"
#include "core/model/sync_job_settings.h"
#include "core/paths/rclone_path.h"
#include "core/rc/api.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Aliases deeper than this are taken for a loop in the configuration.
constexpr int kMaxAliasDepth = 16;

QString normalised(QString path)
{
    path.replace(u'\\', u'/');
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return u'/' + parts.join(u'/');
}

// A path of rclone's machine as rclone opens it: cleaned by its text ("/x/other/.." is "/x"), links
// not followed.
QString localPath(QString path)
{
    path.replace(u'\\', u'/');
    return normalised(lexicallyCleanPath(path));
}

// "C:/x" and "C:\x" are local paths of a Windows rclone, not remotes named "C".
bool isDrivePath(const QString& text)
{
    return text.size() >= 2 && text[1] == u':' && text[0].isLetter() &&
           (text.size() == 2 || text[2] == u'/' || text[2] == u'\\');
}

// A remote's configuration as rclone holds it; none when it could not be read. config/get answers {}
// for a name it does not know.
QCoro::Task<std::optional<QJsonObject>> remoteConfig(QString name)
{
    const API::RcResponse r = co_await API::post(u"config/get"_s, JsonBody().add(u"name"_s, name).toJson());
    if (r.status != 200)
        co_return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    if (!doc.isObject())
        co_return std::nullopt;
    co_return doc.object();
}

bool isAbsolute(const QString& path)
{
    return path.startsWith(u'/') || path.startsWith(u'\\') || isDrivePath(path);
}

// rclone's working folder, where a relative local path lies: asked of the system for an rclone on this
// machine (rclone 1.75 keeps a local root relative and tells no working folder over rc).
QCoro::Task<std::optional<QString>> rcloneWorkingFolder()
{
    const QUrl url(API::serverURL());
    const QHostAddress host(url.host());
    const bool here =
        url.host().compare(u"localhost"_s, Qt::CaseInsensitive) == 0 || (!host.isNull() && host.isLoopback());
    if (!here)
        co_return std::nullopt;
    const API::RcResponse r = co_await API::post(u"core/pid"_s, QByteArrayLiteral("{}"));
    const QJsonValue pid = QJsonDocument::fromJson(r.body).object().value(u"pid"_s);
    if (r.status != 200 || !pid.isDouble())
        co_return std::nullopt;
    const QString cwd = QFileInfo(u"/proc/%1/cwd"_s.arg(pid.toInteger())).symLinkTarget();
    if (cwd.isEmpty())
        co_return std::nullopt;
    co_return cwd;
}

// A local file system location (a path, or a local-type remote's fs) as rclone takes it: rclone 1.60
// makes a relative path absolute below its working folder, later versions leave it relative.
QCoro::Task<std::optional<QString>> localRoot(QString fs)
{
    const API::RcResponse r = co_await API::post(u"operations/fsinfo"_s, JsonBody().add(u"fs"_s, fs).toJson());
    if (r.status != 200)
        co_return std::nullopt;
    const QJsonObject info = QJsonDocument::fromJson(r.body).object();
    const QJsonValue rootValue = info.value(u"Root"_s);
    if (!rootValue.isString() || !info.value(u"Features"_s).toObject().value(u"IsLocal"_s).toBool())
        co_return std::nullopt;
    // The local back end writes a lone "." as the full-width dot it stores such names as.
    QString root = rootValue.toString().replace(QChar(0xFF0E), u'.');
    if (isAbsolute(root))
        co_return root;
    const std::optional<QString> cwd = co_await rcloneWorkingFolder();
    if (!cwd)
        co_return std::nullopt;
    co_return QDir::cleanPath(*cwd + u'/' + root);
}

// An alias's root with the path below it, joined as rclone's alias joins them: the path is taken from
// the root down, so its ".." never climbs above the alias's root, and the joined path is cleaned, the
// root's own "." and ".." included ("remote = /x/other/.." opens /x).
QString aliasJoined(const QString& root, const QString& rest)
{
    if (rest.isEmpty())
        return root; // rclone opens the root as it is written
    const QString below = lexicallyCleanPath(u'/' + rest);
    const qsizetype colon = root.indexOf(u':');
    const bool local = colon < 0 || isAbsolute(root);
    const QString prefix = local ? QString() : root.left(colon + 1);
    QString path = local ? root : root.mid(colon + 1);
    if (isDrivePath(path))
        path.replace(u'\\', u'/');
    if (path.isEmpty())
        return prefix + below;
    const QString cleaned = lexicallyCleanPath(path + below);
    // "x/.." below a remote is its root.
    return prefix + (!local && cleaned == u"."_s ? QString() : cleaned);
}

QCoro::Task<std::optional<LocationResolver::Resolved>> resolveFs(QString fs)
{
    for (int depth = 0; depth <= kMaxAliasDepth; ++depth) {
        const qsizetype colon = fs.indexOf(u':');
        // A path of rclone's machine.
        if (colon < 0 || isAbsolute(fs)) {
            if (isAbsolute(fs))
                co_return LocationResolver::Resolved{QString(), localPath(fs)};
            const std::optional<QString> root = co_await localRoot(fs);
            if (!root)
                co_return std::nullopt;
            co_return LocationResolver::Resolved{QString(), localPath(*root)};
        }
        const QString name = fs.left(colon);
        const QString rest = fs.mid(colon + 1);
        // A back end named on the spot (":s3:bucket") has no configuration to follow.
        if (name.isEmpty())
            co_return LocationResolver::Resolved{fs.left(fs.indexOf(u':', 1) + 1), normalised(rest)};
        const std::optional<QJsonObject> config = co_await remoteConfig(name);
        if (!config)
            co_return std::nullopt;
        const QString type = config->value(u"type"_s).toString();
        if (type == u"alias"_s) {
            fs = aliasJoined(config->value(u"remote"_s).toString(), rest);
            continue;
        }
        if (type == u"local"_s) {
            const std::optional<QString> root = co_await localRoot(fs);
            if (!root)
                co_return std::nullopt;
            co_return LocationResolver::Resolved{QString(), localPath(*root)};
        }
        // A back end's own paths are its own: rclone hands them on as they are ("mem:z/../a" is not
        // "mem:a").
        co_return LocationResolver::Resolved{name, normalised(rest)};
    }
    appLogWarning(u"The aliases of "_s + fs + u" go deeper than "_s + QString::number(kMaxAliasDepth) +
                  u" levels; taken for a loop"_s);
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<LocationResolver::Resolved>> LocationResolver::resolve(QString remote, QString path)
{
    co_return co_await resolveFs(SyncJobRunner::jobFsString(remote, path).fs);
}

bool LocationResolver::overlap(const Resolved& a, const Resolved& b, bool caseInsensitive)
{
    if (a.storage != b.storage)
        return false;
    // A Windows disk does not tell "Docs" from "docs".
    const Qt::CaseSensitivity cs = a.storage.isEmpty() && caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const auto inside = [cs](const QString& outer, const QString& inner) {
        return outer == u"/"_s || inner.compare(outer, cs) == 0 || inner.startsWith(outer + u'/', cs);
    };
    return inside(a.path, b.path) || inside(b.path, a.path);
}

QCoro::Task<bool> LocationResolver::overlap(QString remote1, QString path1, QString remote2, QString path2)
{
    if (SyncJobSettings::locationsOverlap(remote1, path1, remote2, path2))
        co_return true;
    // One name leads to one place: only two different names can meet where the names do not.
    const auto bare = [](QString r) {
        while (r.endsWith(u':'))
            r.chop(1);
        return r;
    };
    // Unless a path climbs with "..", which rclone resolves below an alias or on a disk, and which only
    // the resolved paths can tell.
    if (bare(remote1) == bare(remote2) && !hasDotSegment(path1) && !hasDotSegment(path2))
        co_return false;
    const std::optional<Resolved> a = co_await resolve(remote1, path1);
    const std::optional<Resolved> b = co_await resolve(remote2, path2);
    if (!a || !b) {
        // Unknown is not apart, but neither is it an overlap to refuse a job for: the names decided.
        appLogWarning(u"Could not tell where "_s + locationText(remote1, path1) + u" and "_s +
                      locationText(remote2, path2) + u" lead; compared by their names"_s);
        co_return false;
    }
    co_return overlap(*a, *b, ConnectionController::instance().isWindows());
}

QCoro::Task<std::optional<QString>> LocationResolver::overlappingDestination(SyncJobSettings settings)
{
    QList<std::pair<QString, QString>> destinations{{settings.targetRemote, settings.targetPath}};
    for (const ExtraDestination& d : std::as_const(settings.extraDestinations))
        destinations.append({d.remote, d.path});
    for (const auto& [remote, path] : std::as_const(destinations)) {
        if (remote.isEmpty())
            continue;
        if (co_await overlap(settings.sourceRemote, settings.sourcePath, remote, path))
            co_return locationText(remote, path);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> LocationResolver::overlappingDestination(std::optional<Job> job,
                                                                             QList<Job> children)
{
    QList<Job> rows;
    if (job)
        rows.append(*job);
    rows.append(children);
    for (const Job& row : std::as_const(rows)) {
        if (!row.srcRemote.hasValue() || !row.dstRemote.hasValue())
            continue;
        const QString dstRemote = *row.dstRemote.value();
        const QString dstPath = row.dstPath.valueOr(QString());
        if (co_await overlap(*row.srcRemote.value(), row.srcPath.valueOr(QString()), dstRemote, dstPath))
            co_return locationText(dstRemote, dstPath);
    }
    co_return std::nullopt;
}
