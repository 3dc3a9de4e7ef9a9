#include "core/app/process_role.h"

#include "core/settings/settings_registry.h"

#include <QRandomGenerator>

#include <algorithm>

std::optional<ProcessRole> getWindowIdAndType(const QStringList& args)
{
    ProcessRole role;
    if (!args.isEmpty() && args.first() == QLatin1String(kClientWindowFlag)) {
        if (args.size() < 4)
            return std::nullopt;
        bool idOk = false;
        bool portOk = false;
        role.windowId = args.at(1).toInt(&idOk);
        const int port = args.at(2).toInt(&portOk);
        if (!idOk || !portOk || role.windowId <= 0 || port <= 0 || port > 65535)
            return std::nullopt;
        role.commPort = port;
        role.commClientAuthKey = args.at(3);
        // Only a well-formed position counts; anything else leaves the window where it would be anyway.
        if (args.size() > 4 && args.at(4).startsWith(QLatin1String(kOpenedAtPrefix))) {
            const QStringList xy = args.at(4).mid(int(qstrlen(kOpenedAtPrefix))).split(QLatin1Char(','));
            bool xOk = false;
            bool yOk = false;
            const int x = xy.value(0).toInt(&xOk);
            const int y = xy.value(1).toInt(&yOk);
            if (xy.size() == 2 && xOk && yOk)
                role.openedAt = QPoint(x, y);
        }
        return role;
    }
    role.windowId = 0;
    role.commClientAuthKey = makeAuthKey();
    return role;
}

QString makeAuthKey()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString key;
    for (quint32 w : words)
        key += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return key;
}

QSize initialWindowSize(std::optional<double> savedWidth, std::optional<double> savedHeight, QSize display)
{
    double w = AppSettings::windowWidth.defaultValue();
    double h = AppSettings::windowHeight.defaultValue();
    if (savedWidth && savedHeight) {
        w = *savedWidth;
        h = *savedHeight;
    }
    const double width = std::max(1280.0, std::min(w, double(display.width())));
    const double height = std::max(1000.0, std::min(h, double(display.height())));
    return QSize(int(width), int(height));
}

QRect placeWindow(QSize size, const QRect& available)
{
    // The size floor can be larger than a small screen: the window then takes the screen's free area,
    // so that neither its title bar nor its status line falls outside.
    QRect r(QPoint(0, 0), size.boundedTo(available.size()));
    r.moveCenter(available.center());
    if (r.top() < available.top())
        r.moveTop(available.top());
    if (r.left() < available.left())
        r.moveLeft(available.left());
    return r;
}

QRect placeWindowBeside(QSize size, const QRect& available, QPoint openerTopLeft)
{
    QRect r(openerTopLeft + QPoint(kFurtherWindowOffset, kFurtherWindowOffset), size.boundedTo(available.size()));
    if (r.right() > available.right())
        r.moveLeft(openerTopLeft.x() - kFurtherWindowOffset);
    if (r.bottom() > available.bottom())
        r.moveTop(openerTopLeft.y() - kFurtherWindowOffset);
    r.moveLeft(std::clamp(r.left(), available.left(), available.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), available.top(), available.bottom() - r.height() + 1));
    return r;
}
