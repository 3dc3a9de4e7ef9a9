#pragma once

#include "core/text/ansi_span.h"

#include <QList>

// Turns text with ANSI colour sequences (rclone's log lines, alert texts) into coloured spans. Spans
// and colours carry over from one call to the next, so make one parser per text shown.
class AnsiParser {
public:
    explicit AnsiParser(bool isDarkMode) : _isDarkMode(isDarkMode) {}

    // Appends the spans of the text. Colour sequences (ESC [ ... m) change the colours; any other
    // control sequence stays in the text as literal characters; one still open at the end is dropped.
    void parse(const QString& text);
    // Appends the text unparsed, in `color` when given (which then stays the foreground).
    void addText(const QString& text, std::optional<Argb> color = std::nullopt);
    AnsiSpan createSpan(const QString& text) const;
    // Applies the codes of one colour sequence; an empty list is a reset.
    void handleCodes(const QList<int>& codes);

    // The text without its escape sequences (colours and every other control sequence), for places
    // that show or keep text as it stands: a table cell, a notification, a stored line. rclone colours
    // some of its error texts even when they are not written to a terminal.
    static QString plainText(const QString& text);
    // The text without colour codes in the escaped form they take inside JSON ("\u001b[31m"), as in
    // the log records of rclone's command output kept as it came.
    static QString withoutEscapedCodes(const QString& text);

    bool isDarkMode() const { return _isDarkMode; }
    const std::optional<Argb>& foreground() const { return _foreground; }
    const std::optional<Argb>& background() const { return _background; }
    const QList<AnsiSpan>& spans() const { return _spans; }

    static constexpr Argb kBlack = 0xFF000000;
    static constexpr Argb kWhite = 0xFFFFFFFF;
    static constexpr Argb kRed = 0xFFF44336;
    static constexpr Argb kGreen = 0xFF4CAF50;
    static constexpr Argb kOrange = 0xFFFF9800;
    static constexpr Argb kYellow = 0xFFFFEB3B;
    static constexpr Argb kBlue = 0xFF2196F3;
    static constexpr Argb kPurple = 0xFF9C27B0;
    static constexpr Argb kMagenta = 0xFFFF00FF;
    static constexpr Argb kCyan = 0xFF00BCD4;

private:
    // The colour of codes 30..37 (and 40..47 for the background); absent outside that range.
    std::optional<Argb> paletteColour(int code) const;

    bool _isDarkMode;
    std::optional<Argb> _foreground; // absent: the view's text colour
    std::optional<Argb> _background; // absent: transparent
    QList<AnsiSpan> _spans;
};
