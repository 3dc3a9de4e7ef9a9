#pragma once

#include "core/controller/provider/state_holder.h"
#include "ui/view/app_theme.h"

#include <QObject>

#include <functional>

// The theme in use in this process's window. The root object replaces it when the theme colour, the theme
// mode, the system's colour scheme or the language changes; views repaint or restyle on changed().
class ThemeNotifier : public StateHolder<AppTheme> {
public:
    using StateHolder::StateHolder;
    static ThemeNotifier& instance();
};

// The theme in use (the light blue theme until the root object sets one).
const AppTheme& currentTheme();

// Calls `apply` with the current theme now and after every change, for as long as `context` lives.
void watchTheme(QObject* context, std::function<void(const AppTheme&)> apply);
