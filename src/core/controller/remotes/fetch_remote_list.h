#pragma once

#include "core/controller/provider/state_holder.h"
#include "core/model/remote_about.h"
#include "core/model/remote_item.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <chrono>
#include <optional>

// The remotes configured in the rclone of the selected connection, in rclone's order. Observable:
// notifies (changed()) after each complete rebuild. A rebuild whose listing fails is not an empty list:
// it keeps the remotes last read from the same connection (none for another one) and says it failed.
class FetchRemoteList : public StateHolder<QList<RemoteItem>> {
    Q_OBJECT
public:
    // A quota answer; a reply that did not come in time is told to the caller, not thrown at it.
    struct AboutResult {
        RemoteAbout about = RemoteAbout::empty();
        std::optional<QString> timeoutError; // "Failed to fetch data for <name> within the given time"
    };

    static FetchRemoteList& instance();
    explicit FetchRemoteList(QObject* parent = nullptr);

    const QList<RemoteItem>& remoteItems() const { return value(); }
    // Whether the last rebuild could not read the list; remoteItems() then holds the remotes last known.
    bool listFailed() const { return !_failure.isEmpty(); }
    // Why, for the log; empty after a rebuild that read the list.
    const QString& failure() const { return _failure; }

    QCoro::Task<> init();
    // Rebuilds the list: the names, then each remote's configuration one after the other. Several
    // rebuilds may run at once; only the one started last publishes, so a rebuild begun for an earlier
    // connection never replaces the list of the one selected now.
    QCoro::Task<> fetchAllRemoteDetails();
    // The names of the configured remotes; empty on any failure.
    QCoro::Task<QStringList> fetchRemoteItems();
    // The names rclone holds now, read afresh; none when they could not be read.
    QCoro::Task<std::optional<QStringList>> currentRemoteNames();
    // config/get's reply with "remoteName" added; empty on any failure. Never logged: it holds secrets.
    QCoro::Task<QJsonObject> fetchRemoteDetails(QString name);
    // The quota; every figure -1 when the back end has none or the request failed.
    QCoro::Task<AboutResult> fetchRemoteAbout(QString name);
    // The first remote of that name, or an item with empty name and type (which shows the local icon).
    RemoteItem getRemoteItem(const QString& name) const;

    static std::chrono::milliseconds aboutTimeout();
    static void setAboutTimeout(std::chrono::milliseconds timeout); // 10 s; tests make it short

private:
    struct Names {
        QStringList names;
        QString error; // empty when the list was read
    };
    QCoro::Task<Names> fetchRemoteNames();

    quint64 _rebuilds = 0;
    QString _failure;
    QString _listAddress; // the connection the shown remotes were read from
};
