#include "test_env.h"

#include "util/data_protection.h"
#include "util/settings_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
constexpr auto kOwnerAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// The bits stored on the file; Qt's "user" bits tell what this process may do, which is all for root.
QFile::Permissions stored(const QString& path)
{
    return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}
} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private Q_SLOTS:
    // The program's own new folder and file are the owner's alone; what the user set on existing ones
    // stays, except that others lose their access to the file: nothing read-only becomes writable.
    void permissions()
    {
        const QString made = _dir.filePath(u"new/vantyx"_s);
        SettingsStore fresh(made + u"/settings.ini"_s);
        QVERIFY(fresh.setBool(u"k"_s, true));
        QCOMPARE(stored(made), kOwnerAll);
        QCOMPARE(QFile::permissions(made + u"/settings.ini"_s),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

        const QString locked = _dir.filePath(u"locked"_s);
        QVERIFY(QDir().mkpath(locked));
        const QString file = locked + u"/settings.ini"_s;
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[General]\nk=1\n");
        }
        const auto readOnlyFolder = QFile::ReadOwner | QFile::ExeOwner;
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(QFile::setPermissions(locked, readOnlyFolder));
        {
            SettingsStore store(file);
            QCOMPARE(store.getInt(u"k"_s), std::optional(1));
        }
        // The key that seals passwords, made beside the settings, leaves the folder as it was too.
        DataProtection::setKeyPathForTesting(locked + u"/data_protection.key"_s);
        (void)DataProtection::protect("secret");
        DataProtection::setKeyPathForTesting(QString());
        QCOMPARE(stored(locked), readOnlyFolder);
        QCOMPARE(stored(file), QFile::ReadOwner);
        QFile::setPermissions(locked, kOwnerAll);
    }

    // A store that cannot be written: each setter says so, the value still holds in this process, and
    // the handler hears it once, with the file, also when it was set after the first failure.
    void unwritableStoreTellsOnce()
    {
        // A file where the folder should be: not even root can write below it.
        const QString blocker = _dir.filePath(u"blocker"_s);
        {
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString path = blocker + u"/settings.ini"_s;
        SettingsStore store(path);
        QVERIFY(!store.setString(u"a"_s, u"one"_s));
        QVERIFY(store.writeFailed());
        QStringList told;
        store.setWriteFailureHandler([&](const QString& file) { told.append(file); });
        QCOMPARE(told, QStringList{path});
        QVERIFY(!store.setBool(u"b"_s, true));
        QVERIFY(!store.setStringList(u"c"_s, {u"x"_s}));
        QCOMPARE(told.size(), 1);
        QCOMPARE(store.getString(u"a"_s), std::optional(u"one"_s));
        QCOMPARE(store.getBool(u"b"_s), std::optional(true));

        // Once the file can be written again, the next write keeps everything set meanwhile.
        QVERIFY(QFile::remove(blocker));
        QVERIFY(QDir().mkpath(blocker));
        QVERIFY(store.setInt(u"d"_s, 4));
        SettingsStore reread(path);
        QCOMPARE(reread.getString(u"a"_s), std::optional(u"one"_s));
        QCOMPARE(reread.getBool(u"b"_s), std::optional(true));
        QCOMPARE(reread.getInt(u"d"_s), std::optional(4));
        QCOMPARE(told.size(), 1);

        SettingsStore fine(_dir.filePath(u"fine.ini"_s));
        fine.setWriteFailureHandler([&](const QString& file) { told.append(file); });
        QVERIFY(fine.setInt(u"n"_s, 3));
        QVERIFY(!fine.writeFailed());
        QCOMPARE(told.size(), 1);
    }
};

VANTYX_TEST_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
