#include "core/model/remote_item.h"

#include "core/model/remote_icon.h"

#include <QHashFunctions>

RemoteItem::RemoteItem(QString remoteName, QString type) : RemoteItem(std::move(remoteName), std::move(type), Named{})
{
}

RemoteItem::RemoteItem(QString remoteName_, QString type_, Named named)
    : remoteName(std::move(remoteName_)), type(std::move(type_)), isLocal(named.isLocal), path(std::move(named.path)),
      provider(std::move(named.provider)), options(std::move(named.options))
{
}

std::optional<QString> RemoteItem::iconFileName() const
{
    return RemoteIcon::fileName(remoteName, type, isLocal, provider);
}

std::optional<QJsonValue> RemoteItem::getOption() const
{
    if (!options)
        return std::nullopt;
    const QJsonValue v = options->value(QStringLiteral("dropbox_business"));
    return v.isUndefined() ? std::nullopt : std::optional(v);
}

QString RemoteItem::toString() const
{
    return QStringLiteral("RemoteItem: ") + remoteName + QStringLiteral(" (") + type + QLatin1Char(')');
}

size_t qHash(const RemoteItem& item, size_t seed)
{
    return qHashMulti(seed, item.remoteName, item.type);
}
