#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

inline constexpr auto kClientWindowFlag = "--client-window-standalone";
// A further window's fifth argument, optional: where the window that opened it stands ("x,y").
inline constexpr auto kOpenedAtPrefix = "--opened-at=";

struct ProcessRole {
    int windowId = 0;
    std::optional<int> commPort; // only a further window is told its port
    QString commClientAuthKey;
    std::optional<QPoint> openedAt; // the top-left corner of the window that opened this one
};

// Reads the role from the arguments after the program name; nothing when a further-window command line
// is short or its numbers do not parse (the process must then end with code 1).
std::optional<ProcessRole> getWindowIdAndType(const QStringList& args);

// 32 lower-case hexadecimal digits from the system's secure random source.
QString makeAuthKey();

// The first size of the window: the saved size limited to the display, then the 1280 x 1000 floor.
QSize initialWindowSize(std::optional<double> savedWidth, std::optional<double> savedHeight, QSize display);
// The window centred on the available area, moved so its title bar is never above the screen's top edge.
QRect placeWindow(QSize size, const QRect& available);
// A further window: down and to the right of the window that opened it, so that the person sees a new
// window come, not the same one; up or left instead where the screen ends, and always on the screen.
QRect placeWindowBeside(QSize size, const QRect& available, QPoint openerTopLeft);
inline constexpr int kFurtherWindowOffset = 40;
