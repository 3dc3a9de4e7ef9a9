#include "test_env.h"
#include "unwritable.h"

#include "core/settings/data_protection.h"
#include "core/settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using vantyx::test::sha256Of;
using vantyx::test::Unwritable;

namespace {
constexpr auto kOwnerAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// The bits stored on the file; Qt's "user" bits tell what this process may do, which is all for root.
QFile::Permissions stored(const QString& path)
{
    return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The same bytes on every run: a line of them that happened to read as a setting would not come and go.
QByteArray noise(int size)
{
    QRandomGenerator random(20261217);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// The settings file as this program writes it: the stored connection list, the embedded rclone's
// record and a setting after them.
const QByteArray kConnections = "connections=\"[\\\"{\\\\\\\"displayName\\\\\\\":\\\\\\\"nas\\\\\\\"}\\\"]\"";
const QByteArray kInternal = "internalConnection=\"{\\\"displayName\\\":\\\"Embedded Rclone\\\"}\"";
const QByteArray kFlags = "qelto.rcloneGlobalFlags=\"--s3-directory-markers;--fast-list\"";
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

    // Values that look like damage to a careless reader: quotes, backslashes, separators, line breaks,
    // other scripts, lists. The file the store writes reads back whole, and no copy is made of it.
    void ownFileIsNeverTakenForDamage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.ini"_s);
        const QString tricky = u"a \"quoted\" \\path\\ = b; c, d # e\n[not a section]\tend\\"_s;
        const QStringList list{u"{\"k\":\"v \\\" \"}"_s, u"日本語 ; ="_s, QString()};
        {
            SettingsStore store(path);
            QVERIFY(store.setString(u"text"_s, tricky));
            QVERIFY(store.setStringList(u"list"_s, list));
            QVERIFY(store.setStringList(u"empty"_s, {}));
            QVERIFY(store.setString(u"group/key with blanks"_s, u"\"\""_s));
        }
        const QByteArray before = sha256Of(path);
        SettingsStore again(path);
        QCOMPARE(again.damage().has_value(), false);
        QCOMPARE(again.getString(u"text"_s), std::optional(tricky));
        QCOMPARE(again.getStringList(u"list"_s), std::optional(list));
        QCOMPARE(again.getStringList(u"empty"_s), std::optional(QStringList()));
        QCOMPARE(again.getString(u"group/key with blanks"_s), std::optional(u"\"\""_s));
        QCOMPARE(again.damage().has_value(), false);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"settings.ini"_s});
        QCOMPARE(sha256Of(path), before);
    }

    void damagedFileIsKeptAndReadAsFarAsItCan_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("readable"); // keys still read
        QTest::addColumn<int>("leftOut");
        // The quote left open would take the lines after it into the list's value.
        QTest::newRow("quote left open") << QByteArray("[General]\n" + kConnections.chopped(1) + "\n" + kInternal +
                                                       "\n" + kFlags + "\n")
                                         << QStringList{u"internalConnection"_s, u"qelto.rcloneGlobalFlags"_s} << 1;
        QTest::newRow("binary garbage") << noise(3000) << QStringList() << -1;
        QTest::newRow("section left open") << QByteArray("[General]\n" + kFlags + "\n[Other\nlost=1\n[Fine]\nkept=2\n")
                                           << QStringList{u"qelto.rcloneGlobalFlags"_s, u"Fine/kept"_s} << 2;
        QTest::newRow("garbage among settings")
            << QByteArray("[General]\n" + kInternal + "\n\x01\xff\xfe=\x80\n" + kFlags + "\r\nno value here\n")
            << QStringList{u"internalConnection"_s, u"qelto.rcloneGlobalFlags"_s} << 2;
    }

    // A file that does not read as settings in full is told at once with its path; its bytes are kept
    // in a copy beside it before anything is written; the store reads what it could and goes on. What
    // is written then lands beside the readable settings, not on the reader's guess at the rest.
    void damagedFileIsKeptAndReadAsFarAsItCan()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, readable);
        QFETCH(int, leftOut);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.ini"_s);
        QVERIFY(writeBytes(path, content));
        const QByteArray original = sha256Of(path);
        if (QTest::currentDataTag() == QByteArray("quote left open")) {
            // The fault: the settings reader alone takes the lines after the open quote into its value.
            QSettings plain(path, QSettings::IniFormat);
            QVERIFY(!plain.contains(u"qelto.rcloneGlobalFlags"_s));
        }
        std::optional<SettingsDamage> told;
        {
            SettingsStore store(path);
            store.setDamageHandler([&](const SettingsDamage& d) { told = d; });
            QVERIFY(told.has_value());
            QCOMPARE(told->filePath, path);
            QVERIFY(!told->copyPath.isEmpty());
            QCOMPARE(QFileInfo(told->copyPath).absolutePath(), QFileInfo(path).absolutePath());
            QCOMPARE(sha256Of(told->copyPath), original);
            QCOMPARE(stored(told->copyPath), QFile::ReadOwner | QFile::WriteOwner);
            if (leftOut > 0)
                QCOMPARE(told->linesLeftOut, leftOut);
            else
                QVERIFY(told->linesLeftOut > 0);
            QCOMPARE(store.getString(u"internalConnection"_s).has_value(), readable.contains(u"internalConnection"_s));
            QCOMPARE(store.getStringList(u"connections"_s), std::nullopt);
            QCOMPARE(store.getString(u"lost"_s), std::nullopt);
            QVERIFY(store.setBool(u"qelto.confirmDragAndDrop"_s, false));
        }
        // Opened again, the file reads whole: what could be read, and what was written since.
        SettingsStore again(path);
        QVERIFY(!again.damage());
        QCOMPARE(again.getBool(u"qelto.confirmDragAndDrop"_s), std::optional(false));
        QCOMPARE(again.getString(u"qelto.rcloneGlobalFlags"_s).has_value(),
                 readable.contains(u"qelto.rcloneGlobalFlags"_s));
        if (readable.contains(u"qelto.rcloneGlobalFlags"_s))
            QCOMPARE(again.getString(u"qelto.rcloneGlobalFlags"_s),
                     std::optional(u"--s3-directory-markers;--fast-list"_s));
        if (readable.contains(u"internalConnection"_s))
            QCOMPARE(again.getString(u"internalConnection"_s),
                     std::optional(u"{\"displayName\":\"Embedded Rclone\"}"_s));
        if (readable.contains(u"Fine/kept"_s))
            QCOMPARE(again.getInt(u"Fine/kept"_s), std::optional(2));
        QCOMPARE(sha256Of(told->copyPath), original);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    // A list that is there but not a list (edited by hand, cut short) reads as absent, which the caller
    // fills anew: the file is copied before that and the user hears of it, once.
    void unreadableListIsToldAndKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.ini"_s);
        QVERIFY(writeBytes(path, "[General]\nconnections=\"[\\\"{}\\\"\"\ntabs_0=[1,2]\n" + kFlags + "\n"));
        const QByteArray original = sha256Of(path);
        SettingsStore store(path);
        QList<SettingsDamage> told;
        store.setDamageHandler([&](const SettingsDamage& d) { told.append(d); });
        QVERIFY(told.isEmpty());
        QCOMPARE(store.getStringList(u"connections"_s), std::nullopt);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().unreadableKeys, QStringList{u"connections"_s});
        QCOMPARE(sha256Of(told.first().copyPath), original);
        QCOMPARE(store.getStringList(u"tabs_0"_s), std::nullopt);
        QCOMPARE(told.size(), 1);
        QCOMPARE(store.damage()->unreadableKeys, (QStringList{u"connections"_s, u"tabs_0"_s}));
        QVERIFY(store.setStringList(u"connections"_s, {}));
        QCOMPARE(sha256Of(told.first().copyPath), original);
    }

    // Where no copy can be made the damaged file is left as it is, byte for byte: the store reads
    // what it could and keeps nothing, and says so.
    void damagedFileThatCannotBeCopiedIsLeftAsIs()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.ini"_s);
        QVERIFY(writeBytes(path, "[General]\n" + kConnections.chopped(1) + "\n" + kFlags + "\n"));
        const QByteArray original = sha256Of(path);
        Unwritable locked(dir.path());
        if (!locked.done())
            QSKIP("this file system cannot make a folder unwritable");
        SettingsStore store(path);
        QVERIFY(store.damage());
        QCOMPARE(store.damage()->copyPath, QString());
        QCOMPARE(store.getString(u"qelto.rcloneGlobalFlags"_s), std::optional(u"--s3-directory-markers;--fast-list"_s));
        QVERIFY(!store.setInt(u"n"_s, 1));
        QCOMPARE(store.getInt(u"n"_s), std::optional(1));
        store.sync();
        locked.undo();
        QCOMPARE(sha256Of(path), original);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"settings.ini"_s});
    }
};

VANTYX_TEST_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
