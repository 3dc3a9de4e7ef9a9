#include "ui/view/theme_color_scheme.h"

#include <array>

namespace {
constexpr ThemeColorScheme scheme(QRgb lp, QRgb ls, QRgb lonSurface, QRgb dp, QRgb ds)
{
    return ThemeColorScheme{lp, 0xFFFFFFFF, ls, 0xFF000000, 0xFFECECEC, lonSurface, 0xFFBDBDBD,
                            dp, 0xFFECECEC, ds, 0xFFFFFFFF, 0xFF1E1E1E, 0xFF424242, 0xFFBDBDBD};
}
} // namespace

const std::array<QRgb, 7>& themeColorOrder()
{
    static const std::array<QRgb, 7> order = {0xFFFF9800, 0xFF2196F3, 0xFFF44336, 0xFF9C27B0,
                                              0xFF00BCD4, 0xFF4CAF50, 0xFFFFEB3B};
    return order;
}

const std::map<QRgb, ThemeColorScheme>& themeColorSchemes()
{
    static const std::map<QRgb, ThemeColorScheme> table = {
        {0xFFFF9800, scheme(0xFFFF9012, 0xFFF5BE43, 0xFF545B64, 0xFFF57C00, 0xFFFFA726)},
        {0xFF2196F3, scheme(0xFF42A5F5, 0xFF90CAF9, 0xFF424242, 0xFF1976D2, 0xFF42A5F5)},
        {0xFFF44336, scheme(0xFFEF5350, 0xFFEF9A9A, 0xFF424242, 0xFFD32F2F, 0xFFEF5350)},
        {0xFF9C27B0, scheme(0xFFAB47BC, 0xFFCE93D8, 0xFF424242, 0xFF7B1FA2, 0xFFAB47BC)},
        {0xFF00BCD4, scheme(0xFF26C6DA, 0xFF80DEEA, 0xFF424242, 0xFF0097A7, 0xFF26C6DA)},
        {0xFF4CAF50, scheme(0xFF4CAF50, 0xFFA5D6A7, 0xFF424242, 0xFF388E3C, 0xFF66BB6A)},
        {0xFFFFEB3B, scheme(0xFFFBC02D, 0xFFFFEB3B, 0xFF424242, 0xFFF57F17, 0xFFFBC02D)},
    };
    return table;
}

const ThemeColorScheme& themeColorSchemeFor(QRgb themeColor)
{
    const auto& table = themeColorSchemes();
    const auto it = table.find(themeColor);
    return it != table.end() ? it->second : table.at(kBlueThemeColor);
}
