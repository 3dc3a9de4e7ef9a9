#include "ui_test_env.h"
#include "util/dprint.h"
#include "view/connection/connection_form.h"

#include <QTest>

using Field = ConnectionForm::Field;
using Refusal = ConnectionForm::SaveRefusal;

Q_DECLARE_METATYPE(Refusal)

namespace {

ConnectionForm::Values filled(const QString& name)
{
    return {name, QStringLiteral("http://127.0.0.1:5572"), QStringLiteral("user"), QStringLiteral("pass"), true};
}

} // namespace

class TestConnectionForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newFormShowsHintsOnTheEmptyFields()
    {
        ConnectionForm form({QString(), QStringLiteral("http://127.0.0.1:5572"), {}, {}, true});
        QVERIFY(!form.isEditMode());
        QVERIFY(form.showsRequiredHint(Field::displayName));
        QVERIFY(!form.showsRequiredHint(Field::remoteAddress));
        QVERIFY(form.showsRequiredHint(Field::userName));
        QVERIFY(form.showsRequiredHint(Field::password));
        form.setText(Field::remoteAddress, QString());
        QVERIFY(form.showsRequiredHint(Field::remoteAddress));
    }

    void onlyARealTextChangeVoidsTheTest()
    {
        ConnectionForm form(filled(QStringLiteral("a")));
        for (Field f : ConnectionForm::kFields) {
            form.setConnectionTested(true);
            form.setText(f, form.text(f));
            QVERIFY(form.isConnectionTested());
            form.setText(f, form.text(f) + QLatin1Char('x'));
            QVERIFY2(!form.isConnectionTested(), qPrintable(form.text(f)));
        }
        form.setConnectionTested(true);
        form.setUseAccount(false);
        form.setUseAccount(true);
        QVERIFY(form.isConnectionTested());
    }

    void saveChecks_data()
    {
        QTest::addColumn<bool>("tested");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("original");   // empty: a new connection
        QTest::addColumn<Refusal>("expected");
        const QString none;
        QTest::newRow("untested, all filled") << false << "nas" << none << Refusal::notTested;
        QTest::newRow("untested beats empty name") << false << "" << none << Refusal::notTested;
        QTest::newRow("empty name") << true << "" << none << Refusal::emptyDisplayName;
        QTest::newRow("taken name") << true << "office" << none << Refusal::duplicateDisplayName;
        QTest::newRow("other letter case is another name") << true << "Office" << none << Refusal::none;
        QTest::newRow("blank differs from the name") << true << "office " << none << Refusal::none;
        QTest::newRow("embedded name") << true << "Embedded Rclone" << none << Refusal::reservedDisplayName;
        QTest::newRow("embedded name, other case") << true << "EMBEDDED rclone" << none << Refusal::reservedDisplayName;
        QTest::newRow("free name") << true << "nas" << none << Refusal::none;
        QTest::newRow("edit keeps its name") << true << "office" << "office" << Refusal::none;
        QTest::newRow("edit to another's name") << true << "home" << "office" << Refusal::duplicateDisplayName;
        QTest::newRow("edit to the embedded name") << true << "embedded rclone" << "office"
                                                   << Refusal::reservedDisplayName;
        QTest::newRow("edit to a free name") << true << "nas" << "office" << Refusal::none;
    }

    void saveChecks()
    {
        QFETCH(bool, tested);
        QFETCH(QString, name);
        QFETCH(QString, original);
        QFETCH(Refusal, expected);
        ConnectionForm form(filled(name), original.isEmpty() ? std::nullopt : std::optional<QString>(original));
        form.setConnectionTested(tested);
        QCOMPARE(form.saveRefusal({QStringLiteral("office"), QStringLiteral("home")}), expected);
    }

    void duplicateCheckLogsEachEntryAndStopsAtTheFirstMatch()
    {
        ProgramLog::instance().clear();
        QVERIFY(ConnectionForm::isDuplicateDisplayName(QStringLiteral("b"), {QStringLiteral("a"), QStringLiteral("b"),
                                                                             QStringLiteral("c")}));
        QStringList lines;
        for (const auto& e : ProgramLog::instance().history()) {
            QCOMPARE(e.level, LogLevel::debug);
            lines << e.message;
        }
        QCOMPARE(lines, QStringList({QStringLiteral("isDuplicateDisplayName displayName = b"),
                                     QStringLiteral("isDuplicateDisplayName connectionInfo.displayName = a"),
                                     QStringLiteral("isDuplicateDisplayName displayName = b"),
                                     QStringLiteral("isDuplicateDisplayName connectionInfo.displayName = b")}));
        QVERIFY(!ConnectionForm::isDuplicateDisplayName(QStringLiteral("x"), {}));
    }

    void credentialsInClear_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("useAccount");
        QTest::addColumn<bool>("warns");
        QTest::newRow("loopback v4") << "http://127.0.0.1:5572" << true << false;
        QTest::newRow("loopback range") << "http://127.8.9.10:5572" << true << false;
        QTest::newRow("loopback v6") << "http://[::1]:5572" << true << false;
        QTest::newRow("localhost") << "http://LocalHost:5572/" << true << false;
        QTest::newRow("another machine") << "http://192.0.2.10:5572" << true << true;
        QTest::newRow("another machine by name") << "HTTP://nas.example.com:5572" << true << true;
        QTest::newRow("https elsewhere") << "https://nas.example.com:5572" << true << false;
        QTest::newRow("no account") << "http://192.0.2.10:5572" << false << false;
        QTest::newRow("not an address") << "nas:5572" << true << false;
        QTest::newRow("empty") << "" << true << false;
    }

    void credentialsInClear()
    {
        QFETCH(QString, address);
        QFETCH(bool, useAccount);
        QFETCH(bool, warns);
        QCOMPARE(ConnectionForm::sendsCredentialsInClear(address, useAccount), warns);
    }
};

VANTYX_UI_TEST_MAIN(TestConnectionForm)
#include "tst_connection_form.moc"
