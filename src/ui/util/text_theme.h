#pragma once

// The text styles the interface uses (sizes in logical pixels; the family comes from the theme).
struct TextTheme {
    int bodySmall = 12;
    int bodyMedium = 14;
    int bodyLarge = 16;
    int titleMedium = 16;
    int titleLarge = 22;
    int headlineSmall = 24;
    bool operator==(const TextTheme&) const = default;
};
