#pragma once

#include "model/provider_item.h"

#include <QCoroTask>
#include <QList>
#include <QString>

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
    QCoro::Task<bool> createRemote(QString name, ProviderItem item);
    QCoro::Task<bool> updateRemote(QString name, ProviderItem item);
    QCoro::Task<bool> deleteRemote(QString name);

    // The option values sent for `item`, in option order. Options of other providers never go: an
    // "!a,b" filter excludes those providers, an "a,b" filter admits only them. Creation leaves empty
    // values out; an update sends them so that a cleared value is cleared in rclone.
    static QList<std::pair<QString, QString>> chooseParameters(const ProviderItem& item, bool forUpdate);

private:
    QList<ProviderItem> _providers;
};
