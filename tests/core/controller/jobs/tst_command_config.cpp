// ctest-label: integration
#include "api_test_util.h"
#include "file_tree_util.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/jobs/command_config.h"
#include "core/controller/jobs/sync_dry_run.h"
#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace vantyx::test;

// The commands rclone runs for a dry run (and for a bidirectional sync before rclone 1.63) are processes
// of their own, which do not get the daemon's --config: against real rclone, they are given the file the
// daemon reads, or nothing runs.
class TestCommandConfig : public QObject {
    Q_OBJECT
    RcloneFixture _rclone;
    // Started with a --config of its own, while its environment names the fixture's usual file: the
    // commands it runs read that one by default, without the remote "elsewhere".
    RcloneFixture _ownFile;
    QString _ownConfig;

    SyncDryRun::Setup setup(const QString& src, const QString& dst)
    {
        SyncDryRun::Setup s;
        s.srcFs = src;
        s.dstFs = dst;
        s.options.Retries = 1;
        return s;
    }

    bool hasConfigPaths(const RcloneFixture& rclone) const { return rclone.call(u"config/paths"_s).status == 200; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startOwnRclone(_rclone));
        QVERIFY(writeTreeFile(_ownFile.dataDir() + u"/far/one.txt"_s, "1"));
        QVERIFY(QDir().mkpath(_ownFile.dataDir() + u"/near"_s));
        _ownConfig = _ownFile.rootDir() + u"/own.conf"_s;
        QFile conf(_ownConfig);
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write((u"[elsewhere]\ntype = alias\nremote = "_s + _ownFile.dataDir() + u"/far\n"_s).toUtf8());
        conf.close();
        QVERIFY(startOwnRclone(_ownFile, {u"--config="_s + _ownConfig}));
    }

    void cleanup() { SettingsController::instance().updateLocalRcloneConfigLocation(QString()); }

    // rclone before 1.75 logs a refused sync as "Fatal error received" alone; its reason is still shown.
    void aRefusedDryRunSaysWhy()
    {
        connectApiTo(_rclone);
        const QString root = _rclone.dataDir() + u"/x"_s;
        QVERIFY(QDir().mkpath(root + u"/other"_s));
        QVERIFY(writeTreeFile(root + u"/dst/a.txt"_s, "a"));
        // An alias of the same folder written with "..": rclone itself finds the overlap.
        const RcReply made =
            _rclone.call(u"config/create"_s, {{u"name"_s, u"dots"_s},
                                              {u"type"_s, u"alias"_s},
                                              {u"parameters"_s, QJsonObject{{u"remote"_s, root + u"/other/.."_s}}}});
        QCOMPARE(made.status, 200);
        const API::SyncCommandReply reply =
            await(SyncDryRun::dryRunOutput(setup(root + u"/dst"_s, u"dots:dst/sub"_s)), 60s);
        QVERIFY2(reply.delivered, qPrintable(reply.error));
        const SyncDryRun::Result result = SyncDryRun::collectDryRunResult(reply.output.trimmed(), false);
        QVERIFY(result.error);
        QVERIFY2(result.logDetails.join(u'\n').contains(u"can't sync or move files on overlapping remotes"_s),
                 qPrintable(result.logDetails.join(u'\n')));
        // Said once, however many places of rclone's output hold it.
        QCOMPARE(result.logDetails.filter(u"overlapping remotes"_s).size(), 1);
    }

    // A daemon whose commands read its own file by default: that file, on every version.
    void theDaemonsDefaultFile()
    {
        connectApiTo(_rclone);
        const CommandConfig::Answer answer = await(CommandConfig::forSelectedConnection(), 60s);
        QVERIFY2(answer.known, qPrintable(answer.reason));
        QCOMPARE(QFileInfo(answer.path).canonicalFilePath(), QFileInfo(_rclone.configPath()).canonicalFilePath());
    }

    // The program's own rclone: the file it was started with, as the settings name it, on every
    // version; the dry run finds the remote that only that file holds.
    void theProgramsOwnRclone()
    {
        ConnectionInfo own = connectionTo(_ownFile, u"Embedded Rclone"_s);
        own.isInternal = true;
        selectForTest(own);
        SettingsController::instance().updateLocalRcloneConfigLocation(_ownConfig);
        const CommandConfig::Answer answer = await(CommandConfig::forSelectedConnection(), 60s);
        QVERIFY(answer.known);
        QCOMPARE(answer.path, _ownConfig);
        const API::SyncCommandReply reply =
            await(SyncDryRun::dryRunOutput(setup(u"elsewhere:"_s, _ownFile.dataDir() + u"/near"_s)), 60s);
        QVERIFY2(reply.delivered, qPrintable(reply.error));
        const SyncDryRun::Result result = SyncDryRun::collectDryRunResult(reply.output.trimmed(), false);
        QVERIFY2(!result.error, qPrintable(result.logDetails.join(u'\n')));
        QCOMPARE(result.transfers, 1);
    }

    // Another connection: rclone names its file where it can (config/paths); where it cannot, its
    // commands would read another file, and nothing is run.
    void anotherConnection()
    {
        selectForTest(connectionTo(_ownFile));
        const CommandConfig::Answer answer = await(CommandConfig::forSelectedConnection(), 60s);
        const API::SyncCommandReply reply =
            await(SyncDryRun::dryRunOutput(setup(u"elsewhere:"_s, _ownFile.dataDir() + u"/near"_s)), 60s);
        if (hasConfigPaths(_ownFile)) {
            QVERIFY(answer.known);
            QCOMPARE(answer.path, _ownConfig);
            QVERIFY2(reply.delivered, qPrintable(reply.error));
            QCOMPARE(SyncDryRun::collectDryRunResult(reply.output.trimmed(), false).transfers, 1);
        } else {
            QVERIFY(!answer.known);
            QCOMPARE(answer.reason, AppLocalizations::of().commandConfigUnknown());
            QVERIFY(!reply.delivered);
            QCOMPARE(reply.error, AppLocalizations::of().commandConfigUnknown());
        }
        QVERIFY(filesBelow(_ownFile.dataDir() + u"/near"_s).isEmpty());
    }
};

VANTYX_TEST_MAIN(TestCommandConfig)
#include "tst_command_config.moc"
