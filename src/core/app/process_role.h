#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

inline constexpr auto kClientWindowFlag = "--client-window-standalone";

struct ProcessRole {
    int windowId = 0;
    std::optional<int> commPort; // only a further window is told its port
    QString commClientAuthKey;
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
