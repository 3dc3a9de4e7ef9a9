#pragma once

#include "core/base/global.h"

#include <QObject>
#include <QPalette>

#include <optional>

// The desktop's preferred colour scheme, for the "system" theme mode. Qt 6.4 cannot tell it, so this asks
// the desktop portal's "color-scheme" setting over the session bus (and follows its changes); without a
// portal, or when it states no preference, the lightness of the desktop's own palette decides.
class SystemColorScheme : public QObject {
    Q_OBJECT
public:
    // Made on first use; make it before the program puts its own palette in place, so that the palette
    // fallback reads the desktop's.
    static SystemColorScheme& instance();

    Global::Brightness brightness() const;
    // What the portal said: dark or light, or nothing (no portal, no answer yet, or no preference).
    std::optional<Global::Brightness> portalPreference() const { return _portal; }

    // The portal's value: 1 prefers dark, 2 prefers light, anything else states no preference.
    static std::optional<Global::Brightness> fromPortalValue(uint value);
    // Dark when the palette's window colour is darker than mid-grey.
    static Global::Brightness fromPalette(const QPalette& palette);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const class QDBusVariant& value);

private:
    SystemColorScheme();
    void askPortal();
    void setPortal(std::optional<Global::Brightness> value);

    QPalette _desktopPalette;
    std::optional<Global::Brightness> _portal;
};
