#include "core/controller/program/update_checker.h"
#include "core/settings/settings_registry.h"
#include "fake_rc_server.h"
#include "test_env.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using vantyx::test::await;
using Outcome = UpdateCheckResult::Outcome;

namespace {
QByteArray feed(const QString& items)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<rss version=\"2.0\" xmlns:up=\"urn:example:update\">\n"
                          "<channel><title>Vantyx</title><link>https://example.org/</link>%1</channel></rss>\n")
        .arg(items)
        .toUtf8();
}

QString item(const QString& version, const QString& link = QStringLiteral("https://example.org/releases/%1"))
{
    return QStringLiteral(
               "<item><title>Vantyx %1</title><link>%2</link><up:shortVersionString>%1</up:shortVersionString>"
               "<enclosure url=\"https://example.org/vantyx-%1.exe\" length=\"1\" type=\"application/octet-stream\"/>"
               "</item>")
        .arg(version, link.arg(version));
}
} // namespace

class TestUpdateChecker : public QObject {
    Q_OBJECT

    vantyx::test::FakeRcServer server;

    QString feedUrl() const { return server.address() + QStringLiteral("/appcast.xml"); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(server.listen()); }
    void cleanup() { UpdateChecker::setLoopbackHttpAllowed(false); }

    void noFeedAddressMeansNoCheck()
    {
        UpdateChecker checker;
        const auto result = await(checker.checkForUpdates(true));
        QCOMPARE(result.outcome, Outcome::noFeed);
        // The default: start-up leaves the feed empty when the setting is absent.
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("s.ini")));
        setAutoUpdater(0, store);
        QVERIFY(UpdateChecker::instance().feedURL().isEmpty());
    }

    // A further window asks the same feed as the main window when the person asks it to.
    void furtherWindowsCheckOnlyWhenAsked()
    {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("s.ini")));
        store.setString(AppSettings::updateFeedUrl.key(), feedUrl());
        UpdateChecker::instance().setFeedURL(QString());
        setAutoUpdater(2, store);
        QCOMPARE(UpdateChecker::instance().feedURL(), feedUrl());
    }

    void plainHttpIsRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("testSwitch");
        QTest::newRow("remote http") << QStringLiteral("http://updates.example.org/appcast.xml") << true;
        QTest::newRow("loopback http without the test switch") << QString() << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << true;
        QTest::newRow("not an address") << QStringLiteral("appcast.xml") << true;
    }
    void plainHttpIsRefused()
    {
        QFETCH(QString, address);
        QFETCH(bool, testSwitch);
        UpdateChecker::setLoopbackHttpAllowed(testSwitch);
        server.setReply(QStringLiteral("appcast.xml"), {200, feed(item(QStringLiteral("9.0.0"))), false});
        const qsizetype before = server.requests().size();
        UpdateChecker checker;
        checker.setFeedURL(address.isEmpty() ? feedUrl() : address);
        const auto result = await(checker.checkForUpdates(true));
        QCOMPARE(result.outcome, Outcome::failed);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(server.requests().size(), before);
    }

    void newerVersionIsReported()
    {
        UpdateChecker::setLoopbackHttpAllowed(true);
        server.setReply(
            QStringLiteral("appcast.xml"),
            {200, feed(item(QStringLiteral("1.2.0")) + item(QStringLiteral("1.10.0")) + item(QStringLiteral("1.9.1"))),
             false});
        UpdateChecker checker;
        checker.setCurrentVersion(QStringLiteral("1.2.0"));
        checker.setFeedURL(feedUrl());
        QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
        const auto result = await(checker.checkForUpdates(true));
        QCOMPARE(result.outcome, Outcome::updateAvailable);
        QCOMPARE(result.latest->version, QStringLiteral("1.10.0"));
        QCOMPARE(result.latest->releasePage, QUrl(QStringLiteral("https://example.org/releases/1.10.0")));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(1).toBool(), true);
        QCOMPARE(server.requests().last().method, QByteArray("GET"));
    }

    void sameOrOlderVersionIsUpToDate_data()
    {
        QTest::addColumn<QString>("announced");
        QTest::newRow("same") << QStringLiteral("1.2.0");
        QTest::newRow("same, shorter") << QStringLiteral("1.2");
        QTest::newRow("older") << QStringLiteral("1.1.9");
    }
    void sameOrOlderVersionIsUpToDate()
    {
        QFETCH(QString, announced);
        UpdateChecker::setLoopbackHttpAllowed(true);
        server.setReply(QStringLiteral("appcast.xml"), {200, feed(item(announced)), false});
        UpdateChecker checker;
        checker.setCurrentVersion(QStringLiteral("1.2.0"));
        checker.setFeedURL(feedUrl());
        QCOMPARE(await(checker.checkForUpdates(false)).outcome, Outcome::upToDate);
    }

    void badFeedsFail_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not found") << 404 << feed(item(QStringLiteral("9.0")));
        QTest::newRow("not xml") << 200 << QByteArray("{\"version\":\"9.0\"}");
        QTest::newRow("no version") << 200 << feed(QStringLiteral("<item><title>x</title></item>"));
        QTest::newRow("too large") << 200
                                   << feed(item(QStringLiteral("9.0")) +
                                           QString(UpdateChecker::kMaxFeedSize, QLatin1Char(' ')));
    }
    void badFeedsFail()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        UpdateChecker::setLoopbackHttpAllowed(true);
        server.setReply(QStringLiteral("appcast.xml"), {status, body, false});
        UpdateChecker checker;
        checker.setFeedURL(feedUrl());
        const auto result = await(checker.checkForUpdates(true));
        QCOMPARE(result.outcome, Outcome::failed);
        QVERIFY(!result.error.isEmpty());
    }

    void appcastForms()
    {
        // Versions as enclosure attributes; a release page that is not HTTPS is not offered, the notes
        // link is used instead.
        const QByteArray xml = feed(QStringLiteral(
            "<item><title>Two</title><link>http://example.org/two</link>"
            "<up:releaseNotesLink>https://example.org/notes/2</up:releaseNotesLink>"
            "<enclosure url=\"https://example.org/2.exe\" up:version=\"200\" up:shortVersionString=\"2.0.0\"/></item>"
            "<item><title>Build only</title><up:version>1.5</up:version></item>"));
        const auto newest = UpdateChecker::parseAppcast(xml);
        QVERIFY(newest);
        QCOMPARE(newest->version, QStringLiteral("2.0.0"));
        QCOMPARE(newest->title, QStringLiteral("Two"));
        QCOMPARE(newest->releasePage, QUrl(QStringLiteral("https://example.org/notes/2")));

        const auto noLink =
            UpdateChecker::parseAppcast(feed(item(QStringLiteral("3.0"), QStringLiteral("javascript:alert(%1)"))));
        QVERIFY(noLink);
        QVERIFY(noLink->releasePage.isEmpty());
    }

    void versionOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("minor 10 after 9") << QStringLiteral("1.10") << QStringLiteral("1.9") << 1;
        QTest::newRow("trailing zero") << QStringLiteral("1.0") << QStringLiteral("1.0.0") << 0;
        QTest::newRow("v prefix") << QStringLiteral("v2.0.1") << QStringLiteral("2.0.0") << 1;
        QTest::newRow("older") << QStringLiteral("0.9.9") << QStringLiteral("1.0.0") << -1;
    }
    void versionOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int c = UpdateChecker::compareVersions(a, b);
        QCOMPARE((c > 0) - (c < 0), sign);
    }
};

VANTYX_TEST_MAIN(TestUpdateChecker)
#include "tst_update_checker.moc"
