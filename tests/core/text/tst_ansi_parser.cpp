/*
 * Checks how text with ANSI escape sequences becomes a list of coloured spans, and how the same
 * sequences are stripped to leave plain text. The data-driven tests give each row a fresh parser,
 * while the carry-over test feeds one parser several times, because spans pile up and the current
 * colours last from call to call. Parsing and stripping follow different rules: a sequence that
 * sets no colour stays in a span's text but is removed from plain text.
 */
#include "core/text/ansi_parser.h"
#include "test_env.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString esc(QChar(27));
using Colour = std::optional<Argb>;
} // namespace

class TestAnsiParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plainAndEmptyText()
    {
        // The flag is true for a dark theme; it decides shades such as that of code 33.
        AnsiParser p(false);
        p.parse(QString());
        QVERIFY(p.spans().isEmpty());
        p.parse(u"plain <b>text</b>"_s);
        // Uncoloured text carries no colour, so the view's own text colour (dark or light) applies.
        QCOMPARE(p.spans(), QList<AnsiSpan>{(AnsiSpan{u"plain <b>text</b>"_s, std::nullopt, std::nullopt})});
    }

    void sequences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<Colour>>("foregrounds");
        const Colour none;
        // The text opens with a sequence, and no empty span is made for the nothing before it.
        QTest::newRow("red then reset") << esc + u"[31merror"_s + esc + u"[0mdone"_s << false
                                        << QStringList{u"error"_s, u"done"_s} << QList<Colour>{AnsiParser::kRed, none};
        // Parameters are applied one at a time: 1 changes nothing, then 33 gives orange on light
        // and, in the next row, yellow on dark.
        QTest::newRow("bold ignored, light")
            << esc + u"[1;33mwarn"_s << false << QStringList{u"warn"_s} << QList<Colour>{AnsiParser::kOrange};
        QTest::newRow("bold ignored, dark")
            << esc + u"[1;33mwarn"_s << true << QStringList{u"warn"_s} << QList<Colour>{AnsiParser::kYellow};
        QTest::newRow("37 by theme") << esc + u"[37ma"_s + esc + u"[35mb"_s << true << QStringList{u"a"_s, u"b"_s}
                                     << QList<Colour>{AnsiParser::kWhite, AnsiParser::kMagenta};
        // An m without parameters counts as 0, the full reset.
        QTest::newRow("empty m resets") << esc + u"[32mok"_s + esc + u"[mnext"_s << false
                                        << QStringList{u"ok"_s, u"next"_s} << QList<Colour>{AnsiParser::kGreen, none};
        QTest::newRow("39 is the default") << esc + u"[34ma"_s + esc + u"[39mb"_s << false
                                           << QStringList{u"a"_s, u"b"_s} << QList<Colour>{AnsiParser::kBlue, none};
        // A sequence that ends in a letter other than m is kept as text, yet it still starts a new
        // span although the colours are the same.
        QTest::newRow("other sequence literal") << u"ab"_s + esc + u"[2Kcd"_s << false
                                                << QStringList{u"ab"_s, esc + u"[2Kcd"_s} << QList<Colour>{none, none};
        // Without the bracket no sequence begins, so the text is not even split.
        QTest::newRow("ESC without [") << u"a"_s + esc + u"xb"_s << false << QStringList{u"a"_s + esc + u"xb"_s}
                                       << QList<Colour>{none};
        QTest::newRow("unfinished dropped")
            << u"tail"_s + esc + u"[31"_s << false << QStringList{u"tail"_s} << QList<Colour>{none};
        // The 256-colour form is not understood as a unit: 38 and 5 do nothing, and 31 is then
        // read as plain red.
        QTest::newRow("extended colour codes one by one")
            << esc + u"[38;5;31mx"_s << false << QStringList{u"x"_s} << QList<Colour>{AnsiParser::kRed};
        QTest::newRow("bright colours ignored")
            << esc + u"[91mx"_s << false << QStringList{u"x"_s} << QList<Colour>{none};
        // The number does not fit in 64 bits; it must count as an unknown code, and the text after
        // it must survive.
        QTest::newRow("huge number") << esc + u"[99999999999999999999mx"_s << false << QStringList{u"x"_s}
                                     << QList<Colour>{none};
    }
    void sequences()
    {
        QFETCH(QString, text);
        QFETCH(bool, dark);
        QFETCH(QStringList, texts);
        QFETCH(QList<Colour>, foregrounds);
        AnsiParser p(dark);
        p.parse(text);
        // QCOMPARE leaves the function when it fails, so the loop below never indexes past the
        // spans.
        QCOMPARE(p.spans().size(), texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QCOMPARE(p.spans()[i].text, texts[i]);
            QCOMPARE(p.spans()[i].foreground, foregrounds[i]);
        }
    }

    void backgroundsAndCarryOver()
    {
        AnsiParser p(false);
        p.parse(esc + u"[41;32mfirst "_s + esc + u"[49"_s); // the open sequence is dropped
        // 40 ends the red background and leaves the green foreground alone. This call adds two
        // spans to the one from the first call, hence three.
        p.parse(u"second"_s + esc + u"[40m third"_s);
        QCOMPARE(p.spans().size(), 3);
        QCOMPARE(p.spans()[0].background, Colour(AnsiParser::kRed));
        QCOMPARE(p.spans()[1].text, u"second"_s);
        QCOMPARE(p.spans()[1].foreground, Colour(AnsiParser::kGreen)); // colours carry into the next call
        QCOMPARE(p.spans()[1].background, Colour(AnsiParser::kRed));
        QCOMPARE(p.spans()[2].background, std::nullopt);
        QCOMPARE(p.spans()[2].foreground, Colour(AnsiParser::kGreen));

        // Without a colour argument the text takes the current one, still green from the parsing
        // above.
        p.addText(u"\n"_s);
        p.addText(u"Error: x"_s, AnsiParser::kRed);
        p.addText(u"!"_s);
        QCOMPARE(p.spans().size(), 6);
        QCOMPARE(p.spans()[3].foreground, Colour(AnsiParser::kGreen));
        QCOMPARE(p.spans()[5].foreground, Colour(AnsiParser::kRed)); // addText's colour stays
        // createSpan uses the current colours but adds nothing to the list, so the count stays at
        // six.
        QCOMPARE(p.createSpan(u"z"_s).foreground, Colour(AnsiParser::kRed));
        QCOMPARE(p.spans().size(), 6);
    }

    void plainText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        // rclone 1.75's bisync error, as it reaches a job's status and core/command's output.
        QTest::newRow("rclone's coloured error")
            << u"Bisync critical error: "_s + esc + u"[31mcannot find prior Path1 or Path2 listings"_s + esc +
                   u"[0m\n"_s
            << u"Bisync critical error: cannot find prior Path1 or Path2 listings\n"_s;
        // Only the ESC character starts a sequence; the same brackets and digits without it are
        // ordinary text.
        QTest::newRow("no sequence") << u"plain [31m text"_s << u"plain [31m text"_s;
        // The final letters K, l and H each end a sequence, with or without a question mark or
        // several parameters before them.
        QTest::newRow("other control sequences go too")
            << u"a"_s + esc + u"[2K"_s + esc + u"[?25lb"_s + esc + u"[1;2Hc"_s << u"abc"_s;
        // M can follow ESC as a complete escape, so both characters go; in the next row x cannot,
        // so only the ESC goes.
        QTest::newRow("two-character escape") << u"a"_s + esc + u"Mb"_s << u"ab"_s;
        QTest::newRow("ESC before a plain letter") << u"a"_s + esc + u"xb"_s << u"axb"_s;
        QTest::newRow("unfinished at the end") << u"tail"_s + esc + u"[31"_s << u"tail"_s;
        QTest::newRow("lone ESC at the end") << u"tail"_s + esc << u"tail"_s;
        // The broken sequence is dropped up to the é, which is kept along with what follows.
        QTest::newRow("sequence broken by a character of no sequence")
            << u"a"_s + esc + u"[3\u00e9b"_s << u"a\u00e9b"_s;
    }
    void plainText()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QCOMPARE(AnsiParser::plainText(text), plain);
    }
};

VANTYX_TEST_MAIN(TestAnsiParser)
#include "tst_ansi_parser.moc"
