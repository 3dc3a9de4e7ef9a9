#include "ui/view/mount_and_sync/remote_icon_label.h"

#include "core/controller/remotes/fetch_remote_list.h"
#include "ui/util/icons.h"
#include "ui/util/remote_icon_painter.h"

#include <QLabel>

QLabel* remoteIconLabel(const QString& remote, int size)
{
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("remoteIcon"));
    icon->setFixedSize(size, size);
    const RemoteItem item = FetchRemoteList::instance().getRemoteItem(remote);
    icon->setProperty("remoteName", item.remoteName);
    if (const std::optional<QImage> image = getIconImage(item, size)) {
        QPixmap pm = QPixmap::fromImage(*image);
        icon->setPixmap(
            pm.scaled(QSize(size, size) * pm.devicePixelRatio(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        icon->setPixmap(materialPixmap(MaterialIcon::help, size, Qt::gray, icon->devicePixelRatioF()));
        icon->setProperty("unknownIcon", true);
    }
    return icon;
}
