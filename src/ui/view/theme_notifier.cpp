#include "ui/view/theme_notifier.h"

#include "ui/view/theme_color_scheme.h"

ThemeNotifier& ThemeNotifier::instance()
{
    static ThemeNotifier notifier(createTheme(kBlueThemeColor, Global::Brightness::light, QLocale()));
    return notifier;
}

const AppTheme& currentTheme()
{
    return ThemeNotifier::instance().value();
}

void watchTheme(QObject* context, std::function<void(const AppTheme&)> apply)
{
    apply(currentTheme());
    QObject::connect(&ThemeNotifier::instance(), &StateHolderBase::changed, context,
                     [apply = std::move(apply)] { apply(currentTheme()); });
}
