/*
 * Splits terminal output with ANSI escape sequences into coloured spans, or strips the sequences
 * to leave plain text. parse collects text until a control sequence ends, then handleCodes changes
 * the current colours, which createSpan puts on the spans made after it. Those colours and the
 * span list are members, so a colour left on by one call carries into the next, while a sequence
 * begun at the end of one text is not continued by the next. plainText and withoutEscapedCodes use
 * neither.
 */
#include "core/text/ansi_parser.h"

#include <QRegularExpression>

namespace {
constexpr QChar kEsc(27);
// Digits beyond this cannot name a code of ours; saturating keeps a long digit run from overflowing.
constexpr int kMaxCode = 1'000'000;
} // namespace

void AnsiParser::parse(const QString& text)
{
    enum class State { plain, afterEsc, inSequence };
    State state = State::plain;
    QString pending;
    QString sequence;
    QList<int> codes;
    int number = 0;

    for (const QChar c : text) {
        switch (state) {
        case State::plain:
            if (c == kEsc) {
                sequence = QString(kEsc);
                codes.clear();
                number = 0;
                state = State::afterEsc;
            } else {
                pending += c;
            }
            break;
        case State::afterEsc:
            sequence += c;
            if (c == u'[') {
                state = State::inSequence;
            } else {
                pending += sequence;
                state = State::plain;
            }
            break;
        case State::inSequence:
            sequence += c;
            if (c >= u'0' && c <= u'9') {
                // At the cap the sum is at most 10,000,009, which still fits an int.
                number = qMin(kMaxCode, number * 10 + (c.unicode() - u'0'));
            } else if (c == u';') {
                codes.append(number);
                number = 0;
            } else {
                // The text before the sequence becomes a span first, so that it keeps the colours
                // in force before the new codes apply.
                if (!pending.isEmpty()) {
                    _spans.append(createSpan(pending));
                    pending.clear();
                }
                if (c == u'm') {
                    // The last number has no semicolon after it: "1;31m" stores 1 at the semicolon
                    // and 31 here. A bare "m" stores 0, which resets.
                    codes.append(number);
                    handleCodes(codes);
                } else {
                    pending += sequence;
                }
                state = State::plain;
            }
            break;
        }
    }
    if (!pending.isEmpty())
        _spans.append(createSpan(pending));
}

QString AnsiParser::plainText(const QString& text)
{
    if (!text.contains(kEsc))
        return text;
    QString out;
    out.reserve(text.size());
    const auto in = [](QChar c, char16_t low, char16_t high) { return c.unicode() >= low && c.unicode() <= high; };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != kEsc) {
            out += text.at(i);
            continue;
        }
        if (i + 1 >= text.size())
            break;
        const QChar next = text.at(i + 1);
        if (next == u'[') {
            // A control sequence: parameter and intermediate bytes, then one final byte.
            qsizetype j = i + 2;
            // For "1;31mX" after the bracket, j stops at "m", steps past it, and i is left on "m"
            // so that the loop goes on at "X".
            while (j < text.size() && in(text.at(j), 0x20, 0x3F))
                ++j;
            if (j < text.size() && in(text.at(j), 0x40, 0x7E))
                ++j;
            i = j - 1;
        } else if (in(next, 0x40, 0x5F)) {
            ++i; // a two-character escape
        }
    }
    return out;
}

QString AnsiParser::withoutEscapedCodes(const QString& text)
{
    if (!text.contains(QStringLiteral("\\u001"), Qt::CaseInsensitive))
        return text;
    static const QRegularExpression escaped(QStringLiteral(R"(\\u001[bB]\[[0-?]*[ -/]*[@-~])"));
    return QString(text).remove(escaped);
}

void AnsiParser::addText(const QString& text, std::optional<Argb> color)
{
    // The given colour stays in force for later spans too; without one the current colour holds.
    if (color)
        _foreground = color;
    _spans.append(createSpan(text));
}

AnsiSpan AnsiParser::createSpan(const QString& text) const
{
    return AnsiSpan{text, _foreground, _background};
}

std::optional<Argb> AnsiParser::paletteColour(int code) const
{
    switch (code) {
    case 0:
        return kBlack;
    case 1:
        return kRed;
    case 2:
        return kGreen;
    case 3:
        return _isDarkMode ? kYellow : kOrange;
    case 4:
        return kBlue;
    case 5:
        return _isDarkMode ? kMagenta : kPurple;
    case 6:
        return kCyan;
    case 7:
        return _isDarkMode ? kWhite : kBlack;
    default:
        return std::nullopt;
    }
}

void AnsiParser::handleCodes(const QList<int>& codes)
{
    const QList<int> effective = codes.isEmpty() ? QList<int>{0} : codes;
    // Codes apply in order: "0;31" clears both colours and then sets red, while "31;0" ends with
    // none. Codes matched by no branch, such as 1, change nothing.
    for (const int code : effective) {
        if (code == 0) {
            _foreground.reset();
            _background.reset();
        } else if (code >= 30 && code <= 37) {
            _foreground = paletteColour(code - 30);
        } else if (code == 39) {
            _foreground.reset();
        } else if (code == 40 || code == 49) {
            // Code 40 clears the background as 49 does, so paletteColour is asked only for 1 to 7
            // here.
            _background.reset();
        } else if (code >= 41 && code <= 47) {
            _background = paletteColour(code - 40);
        }
    }
}
