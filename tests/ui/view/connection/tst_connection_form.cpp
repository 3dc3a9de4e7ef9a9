#include "core/log/program_log.h"
#include "ui/view/connection/connection_form.h"
#include "ui_test_env.h"

#include <QTest>

using Field = ConnectionForm::Field;
using Refusal = ConnectionForm::SaveRefusal;

Q_DECLARE_METATYPE(Refusal)

namespace {

ConnectionInfo named(const QString& name)
{
    ConnectionInfo::Fields f;
    f.displayName = name;
    f.userName = QStringLiteral("user");
    f.password = QStringLiteral("pass");
    return ConnectionInfo(f);
}

ConnectionForm filledForm(const QString& name, const QString& original)
{
    ConnectionForm form(original.isEmpty() ? std::nullopt : std::optional<ConnectionInfo>(named(original)));
    form.setText(ConnectionForm::Field::displayName, name);
    form.setText(ConnectionForm::Field::userName, QStringLiteral("user"));
    form.setText(ConnectionForm::Field::password, QStringLiteral("pass"));
    return form;
}

} // namespace

class TestConnectionForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newFormShowsHintsOnTheEmptyFields()
    {
        ConnectionForm form;
        QVERIFY(!form.isEditMode());
        QVERIFY(form.useAccount());
        QCOMPARE(form.text(Field::remoteAddress), QStringLiteral("http://127.0.0.1:5572"));
        QVERIFY(form.showsRequiredHint(Field::displayName));
        QVERIFY(!form.showsRequiredHint(Field::remoteAddress));
        QVERIFY(form.showsRequiredHint(Field::userName));
        QVERIFY(form.showsRequiredHint(Field::password));
        form.setText(Field::remoteAddress, QString());
        QVERIFY(form.showsRequiredHint(Field::remoteAddress));
    }

    void onlyARealTextChangeVoidsTheTest()
    {
        ConnectionForm form = filledForm(QStringLiteral("a"), {});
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
        QTest::addColumn<QString>("original"); // empty: a new connection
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
        QTest::newRow("edit keeps its name") << true << "office"
                                             << "office" << Refusal::none;
        QTest::newRow("edit to another's name") << true << "home"
                                                << "office" << Refusal::duplicateDisplayName;
        QTest::newRow("edit keeping a name that is reserved") << true << "embedded rclone"
                                                              << "embedded rclone" << Refusal::reservedDisplayName;
        QTest::newRow("edit to the embedded name") << true << "embedded rclone"
                                                   << "office" << Refusal::reservedDisplayName;
        QTest::newRow("edit to a free name") << true << "nas"
                                             << "office" << Refusal::none;
    }

    void saveChecks()
    {
        QFETCH(bool, tested);
        QFETCH(QString, name);
        QFETCH(QString, original);
        QFETCH(Refusal, expected);
        ConnectionForm form = filledForm(name, original);
        form.setConnectionTested(tested);
        QCOMPARE(form.saveRefusal({named(QStringLiteral("office")), named(QStringLiteral("home"))}), expected);
    }

    void editWorksOnACopyAndSaveCommitsTheTexts()
    {
        ConnectionInfo original = named(QStringLiteral("office"));
        original.setOs(QStringLiteral("linux"));
        ConnectionForm form(original);
        QVERIFY(form.isEditMode());
        form.setText(Field::displayName, QStringLiteral("renamed"));
        form.setUseAccount(false);
        QCOMPARE(form.connectionToEdit()->displayName, QStringLiteral("office"));
        QCOMPARE(form.workingCopy().displayName, QStringLiteral("office")); // fields wait for Save
        const ConnectionInfo saved = form.committed();
        QCOMPARE(saved.displayName, QStringLiteral("renamed"));
        QCOMPARE(saved.userName, QStringLiteral("user")); // kept though the account is off
        QCOMPARE(saved.password, QStringLiteral("pass"));
        QVERIFY(!saved.useAccount);
        QCOMPARE(saved.os(), QStringLiteral("linux"));
    }

    void duplicateCheckLogsEachEntryAndStopsAtTheFirstMatch()
    {
        ProgramLog::instance().clear();
        QVERIFY(ConnectionForm::isDuplicateDisplayName(
            QStringLiteral("b"), {named(QStringLiteral("a")), named(QStringLiteral("b")), named(QStringLiteral("c"))}));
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
        QTest::newRow("wildcard v4") << "http://0.0.0.0:5572" << true << false;
        QTest::newRow("wildcard v6") << "http://[::]:5572" << true << false;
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
