#include "core/controller/files/fetch_child_file_items.h"

#include "core/async/signal_wait.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/json/json_body.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/paths/rclone_path.h"
#include "core/rc/api.h"
#include "core/rc/listing_stream.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kListingTries = 3;
constexpr auto kMaxListingDelay = 5s;

std::chrono::milliseconds& retryDelay()
{
    static std::chrono::milliseconds first = 1s;
    return first;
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

// The folder as the person knows it; a remote's root has no path of its own, so its name stands there.
QString shownFolder(const FileItem& folder)
{
    if (!folder.path().isEmpty())
        return folder.path();
    const QString remote = *folder.remote();
    return isLocalFs(remote) || remote.endsWith(u':') ? remote : remote + u':';
}

// rclone's own words for a refusal ("directory not found", a connection that timed out): without them
// the person cannot tell a missing folder from an unreachable server.
QString rcloneReason(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? doc.object().value(u"error"_s).toString().trimmed() : QString();
}

} // namespace

std::chrono::milliseconds listingRetryDelay()
{
    return retryDelay();
}
void setListingRetryDelay(std::chrono::milliseconds first)
{
    retryDelay() = first;
}

QCoro::Task<FileItemListing> fetchChildFileItems(FileItem folder, bool dirsOnly, bool retry)
{
    const int tries = retry ? kListingTries : 1;
    const AppLocalizations& l = AppLocalizations::of();
    if (!folder.remote())
        co_return FileItemListing{{}, l.folderHasNoRemote()};
    const QByteArray body = listingBody(folder, dirsOnly);
    std::chrono::milliseconds wait = retryDelay();
    // What the user reads, in the interface language; the technical detail goes to the program log.
    QString error;
    QString shown;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        // Address and credentials of one selection, never the one's address with the other's password.
        const API::Endpoint target = API::endpoint();
        if (target.base.isEmpty())
            co_return FileItemListing{{}, l.noConnectionSelected()};
        // Read while it arrives: a listing of 100,000 entries takes rclone a while to send.
        ListingStream stream(folder, folder.remote());
        const API::RcResponse r = co_await API::send(target.url(u"operations/list"_s), target.authorization, body,
                                                     std::nullopt, stream.sink());
        if (r.status == 200) {
            ListingStream::Result parsed = co_await stream.finish();
            if (parsed.error.isEmpty())
                co_return FileItemListing{std::move(parsed.items), QString()};
            error = parsed.error;
            shown = l.rcloneReplyUnreadable();
        } else if (r.status != 0) {
            appLogDebug(u"responseString: "_s + QString::fromUtf8(r.body));
            error = u"Failed to load file items: %1, %2"_s.arg(r.status).arg(folder.path());
            shown = l.listingRefused(shownFolder(folder), r.status);
            if (const QString reason = rcloneReason(r.body); !reason.isEmpty())
                shown += u'\n' + reason;
        } else {
            error = r.error;
            shown = l.rcloneDidNotAnswer();
            // Ended on our side, as when the application quits: a retry would only wait for nothing.
            if (r.cancelled)
                break;
        }
        appLogDebug(u"fetchChildFileItems - An error occurred: "_s + error);
        if (attempt < tries) {
            // The wait ends when the application quits: no event loop would end it then, and the listing
            // would be left suspended for good.
            const bool quitting =
                co_await waitForSignal(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, wait);
            if (quitting)
                break;
            wait = std::min<std::chrono::milliseconds>(wait * 2, kMaxListingDelay);
        }
    }
    co_return FileItemListing{{}, shown};
}
