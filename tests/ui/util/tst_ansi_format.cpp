#include "ui_test_env.h"

#include "core/text/ansi_parser.h"
#include "ui/util/ansi_format.h"

#include <QColor>

using namespace Qt::StringLiterals;

class AnsiFormatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A span sets only the colours rclone gave it: uncoloured text keeps the view's own text colour and
    // background, so it stays readable on either theme.
    void setsOnlyTheSpansOwnColours()
    {
        const QString esc(QChar(27));
        AnsiParser p(false);
        p.parse(u"plain "_s + esc + u"[32mgreen "_s + esc + u"[41mon red"_s + esc + u"[39m bg only"_s);
        QCOMPARE(p.spans().size(), 4);

        const QTextCharFormat plain = ansiSpanFormat(p.spans()[0]);
        QVERIFY(!plain.hasProperty(QTextFormat::ForegroundBrush));
        QVERIFY(!plain.hasProperty(QTextFormat::BackgroundBrush));

        const QTextCharFormat green = ansiSpanFormat(p.spans()[1]);
        QCOMPARE(green.foreground().color().rgba(), AnsiParser::kGreen);
        QVERIFY(!green.hasProperty(QTextFormat::BackgroundBrush));

        const QTextCharFormat both = ansiSpanFormat(p.spans()[2]);
        QCOMPARE(both.foreground().color().rgba(), AnsiParser::kGreen);
        QCOMPARE(both.background().color().rgba(), AnsiParser::kRed);

        const QTextCharFormat backgroundOnly = ansiSpanFormat(p.spans()[3]);
        QVERIFY(!backgroundOnly.hasProperty(QTextFormat::ForegroundBrush));
        QCOMPARE(backgroundOnly.background().color().rgba(), AnsiParser::kRed);
    }
};

VANTYX_UI_TEST_MAIN(AnsiFormatTest)
#include "tst_ansi_format.moc"
