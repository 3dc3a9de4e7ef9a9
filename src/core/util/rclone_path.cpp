#include "util/rclone_path.h"

#include "controller/api.h"
#include "controller/connection_controller.h"
#include "controller/fetch_remote_list.h"
#include "model/json_type_error.h"
#include "model/sync_items_info.h"
#include "util/dprint.h"
#include "util/json_body.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QDir>
#include <QStandardPaths>
#include <QtConcurrent>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kListingTries = 3;
constexpr auto kMaxListingDelay = 5s;
// Replies this big are read off the interface thread (100,000 entries are about 20 MB).
constexpr qsizetype kParseInBackgroundFrom = 1 << 20;

std::chrono::milliseconds& retryDelay()
{
    static std::chrono::milliseconds first = 1s;
    return first;
}

struct Parsed {
    QList<FileItem> items;
    QString error;
};

Parsed parseListing(const QByteArray& body, const FileItem& folder, const std::optional<QString>& remote)
{
    try {
        return {FileItemListing::parseReply(body, folder, remote), QString()};
    } catch (const JsonTypeError& e) {
        return {{}, e.message()};
    }
}

QByteArray listingBody(const FileItem& folder, bool dirsOnly)
{
    const QString remote = *folder.remote();
    QString fs = remote;
    if (!isLocalFs(remote)) {
        if (!fs.endsWith(u':'))
            fs += u':';
        // A Dropbox Business remote lists the team space from its root.
        const RemoteItem item = FetchRemoteList::instance().getRemoteItem(remote);
        if (item.type == u"dropbox"_s && item.getOption() == QJsonValue(u"true"_s))
            fs += u'/';
    }
    JsonBody body;
    body.add(u"fs"_s, fs).add(u"remote"_s, folder.path());
    if (dirsOnly)
        body.add(u"opt"_s, JsonBody().add(u"showOrigIDs"_s, true).add(u"dirsOnly"_s, true));
    return body.toJson();
}

} // namespace

std::chrono::milliseconds listingRetryDelay() { return retryDelay(); }
void setListingRetryDelay(std::chrono::milliseconds first) { retryDelay() = first; }

QCoro::Task<FileItemListing> fetchChildFileItems(FileItem folder, bool dirsOnly)
{
    if (!folder.remote())
        co_return FileItemListing{{}, u"The folder has no remote"_s};
    const QByteArray body = listingBody(folder, dirsOnly);
    std::chrono::milliseconds wait = retryDelay();
    QString error;
    for (int attempt = 1; attempt <= kListingTries; ++attempt) {
        const QByteArray authorization = "Basic " + API::getCredentials().toLatin1();
        const API::RcResponse r =
            co_await API::send(API::serverURL() + u"/operations/list"_s, authorization, body);
        if (r.status == 200) {
            Parsed parsed;
            if (r.body.size() >= kParseInBackgroundFrom)
                parsed = co_await QtConcurrent::run(parseListing, r.body, folder, folder.remote());
            else
                parsed = parseListing(r.body, folder, folder.remote());
            if (parsed.error.isEmpty())
                co_return FileItemListing{std::move(parsed.items), QString()};
            error = parsed.error;
        } else if (r.status != 0) {
            appLogDebug(u"responseString: "_s + QString::fromUtf8(r.body));
            error = u"Failed to load file items: %1, %2"_s.arg(r.status).arg(folder.path());
        } else {
            error = r.error;
        }
        appLogDebug(u"fetchChildFileItems - An error occurred: "_s + error);
        if (attempt < kListingTries) {
            co_await QCoro::sleepFor(wait);
            wait = std::min<std::chrono::milliseconds>(wait * 2, kMaxListingDelay);
        }
    }
    co_return FileItemListing{{}, error};
}

namespace {
bool startsWithDriveRoot(const QString& text)
{
    return text.size() >= 3 && text[1] == u':' && text[2] == u'/';
}
} // namespace

QString getDefaultLogFolderPath()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath() + QStringLiteral("/Documents");
    return QDir::toNativeSeparators(docs);
}

bool isLocalFs(const std::optional<QString>& remoteName)
{
    if (!remoteName)
        return false;
    return *remoteName == u"/"_s || (remoteName->size() == 3 && startsWithDriveRoot(*remoteName));
}

FsPath getFsPath(const QString& remoteName, const QString& path)
{
    return getFsPath(remoteName, path, ConnectionController::instance().isWindows());
}

FsPath getFsPath(const QString& remoteName, const QString& path, bool windows)
{
    const bool local = isLocalFs(remoteName);
    FsPath out{remoteName, path};
    if (local && windows && startsWithDriveRoot(out.remote)) {
        out.fs = out.remote.left(3);
        out.remote = out.remote.mid(3);
    }
    if (!local && !out.fs.endsWith(u':'))
        out.fs += u':';
    if (out.remote.startsWith(u'/'))
        out.remote = out.remote.mid(1);
    return out;
}

FsString makeFsString(const QString& remoteName, const QString& path)
{
    return makeFsString(remoteName, path, SyncItemsInfo::instance().localRoots,
                        ConnectionController::instance().isWindows());
}

FsString makeFsString(const QString& remoteName, const QString& path, const QStringList& localRoots, bool windows)
{
    if (!localRoots.contains(remoteName))
        return {remoteName + u':' + path, false};
    QString root = remoteName;
    if (windows)
        root = root.remove(u":/"_s) + u':';
    else if (root == u"/"_s)
        root.clear();
    return {root + path, true};
}

QString getParentPath(const QString& path)
{
    // POSIX dirname, with its "/" and "." answers meaning "no parent".
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    const qsizetype slash = path.lastIndexOf(u'/', end - 1);
    if (slash < 0)
        return QString();
    qsizetype dirEnd = slash;
    while (dirEnd > 0 && path[dirEnd - 1] == u'/')
        --dirEnd;
    return dirEnd == 0 ? QString() : path.left(dirEnd);
}

QString deleteColonInString(const QString& text)
{
    return text.endsWith(u':') ? text.chopped(1) : text;
}

QString addLeadingSlash(const QString& text)
{
    return text.startsWith(u'/') ? text : u'/' + text;
}

QString removePrefix(const QString& fsText, const QString& path)
{
    const qsizetype colon = fsText.indexOf(u':');
    const QString kept = colon >= 0 ? fsText.mid(colon + 1) : fsText;
    if (!path.startsWith(kept))
        return path;
    QString rest = path.mid(kept.size());
    if (rest.startsWith(u'/'))
        rest.remove(0, 1);
    return rest;
}
