#pragma once

#include <QString>

// Process-wide values shared by every part of one process.
struct Global {
    enum class Brightness { light, dark };

    static constexpr int kDefaultCommPort = 13542;

    static inline int windowId = 0;
    static inline int commPort = kDefaultCommPort;
    static inline QString commClientAuthKey;
    static inline int nextWindowId = 1;
    static inline QString appVersion;
    static inline Brightness brightness = Brightness::light;

    static bool isMainWindow() { return windowId == 0; }
};
