#pragma once

#include "core/model/provider_item.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include <utility>

// rclone's back-end descriptions for the selected connection, and the creation, change and deletion
// of remotes. After every successful change the remote list is rebuilt. Option values are secrets:
// none is ever logged.
class NewRemoteController {
public:
    static NewRemoteController& instance();

    // The descriptions in rclone's order; replaced only by a successful fetchProviders.
    const QList<ProviderItem>& providers() const { return _providers; }

    QCoro::Task<> init();
    QCoro::Task<> fetchProviders();
    enum class CreateOutcome { created, nameTaken, failed };
    // rclone's config/create replaces a remote of the same name: the names rclone holds now are read
    // first (remotes made outside the program count too), and a name one of them has is refused before
    // anything is sent. Nothing is sent either when they cannot be read.
    QCoro::Task<CreateOutcome> createRemote(QString name, ProviderItem item);
    // Sends only the options whose value differs from `baseline` (the values the edit started from,
    // option name to text; an option without entry goes when not empty), so that tokens, passwords
    // and secrets rclone keeps are never overwritten by what the wizard did not show or the user did
    // not touch. Passwords typed in the edit are obscured by rclone. `newType` changes the back end
    // (only for a remote whose type could not be read).
    QCoro::Task<bool> updateRemote(QString name, ProviderItem item, QHash<QString, QString> baseline,
                                   std::optional<QString> newType = std::nullopt);
    QCoro::Task<bool> deleteRemote(QString name);

    // Whether a browser authorisation that rclone may wait for while it creates a remote can be ended
    // from here: only on the embedded rclone, whose authorisation server listens on this machine. For
    // another connection the request would go to whatever listens on that port here.
    static bool canEndAuthorisation();
    // Ends it: one request to rclone's local authorisation server, whose answer nobody waits for; the
    // creation's own request goes on and answers as rclone decides. Nothing is sent for another
    // connection.
    static QCoro::Task<> endAuthorisation();

    // The option values sent for `item`, in option order. Options of other providers never go: an
    // "!a,b" filter excludes those providers, an "a,b" filter admits only them; nor do options rclone
    // hides from its configurator. Creation sends only what differs from the option's default (a
    // required option left at its default goes in rclone's exact form): a default written into the
    // file would no longer follow rclone's, and its display text may be rounded. An update (given the
    // baseline) sends what changed, an emptied value as "" so that it is cleared in rclone.
    static QList<std::pair<QString, QString>> chooseParameters(const ProviderItem& item, bool forUpdate,
                                                               const QHash<QString, QString>& baseline = {});

private:
    QList<ProviderItem> _providers;
    quint64 _fetches = 0; // only the fetch started last publishes
};
