/*
 * Checks the records built from rclone's remote-control replies: listings, job status, transfer
 * statistics, finished transfers, space usage and disk usage. Captured fixtures show that real
 * replies are read correctly, and small literals cover nulls, missing keys, wrong types and
 * extreme numbers. Many tests send a record through toJson() and fromJson() again and compare the
 * two. FileItem is the exception to comparison by content: its handles share state and compare by
 * identity, so its round trip is checked by keys and printed text.
 */
#include "core/json/json_type_error.h"
#include "core/model/disk_usage.h"
#include "core/model/file_item.h"
#include "core/model/job_stats_item_job_id.h"
#include "core/model/job_status.h"
#include "core/model/remote_about.h"
#include "core/model/stats_item.h"
#include "core/model/transferred_item.h"
#include "test_env.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Replies captured from rclone 1.60.1 (rcd over a folder with a file, an empty folder and a subfolder;
// a bandwidth-limited sync/copy for the running job).
QJsonObject fixture(const char* name)
{
    // The path is looked up at run time, and a missing fixture ends the run with its name; an
    // empty object would otherwise look like a reply without keys.
    QFile f(QFINDTESTDATA(u"fixtures/"_s + QLatin1StringView(name)));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return QJsonDocument::fromJson(f.readAll()).object();
}

QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// The size is pasted in as text so that the JSON parser sees the exact digits. Passing it as a
// double would already have rounded 9007199254740993 to 9007199254740992.
QJsonObject listingEntry(const QByteArray& sizeText)
{
    return parse(R"({"Path":"a","Name":"a","MimeType":"text/plain","ModTime":"2026-12-15T03:36:17.820434422Z",)"
                 R"("IsDir":false,"Size":)" +
                 sizeText + "}");
}
} // namespace

class TestRcRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listingEntriesOfRealReply()
    {
        const QJsonArray list = fixture("operations_list.json").value(u"list"_s).toArray();
        QCOMPARE(list.size(), 3);
        // The tests rely on the order in the fixture: entry 0 is the file and entry 1 a folder.
        const FileItem file = FileItem::fromJson(list[0].toObject());
        QCOMPARE(file.name(), u"a.txt"_s);
        QCOMPARE(file.size(), 5);
        QVERIFY(!file.isDir());
        QCOMPARE(file.modTime(), u"2026-12-15T03:36:17.820434422Z"_s); // kept as rclone wrote it
        QCOMPARE(file.id(), std::nullopt);                             // the local back end has no IDs
        const FileItem folder = FileItem::fromJson(list[1].toObject());
        QVERIFY(folder.isDir());
        // rclone gives folders the size -1, and it is kept as it is, not turned into 0 or nullopt.
        QCOMPARE(folder.size(), -1);
        QCOMPARE(folder.mimeType(), u"inode/directory"_s);

        // Every key of rclone's entry comes back unchanged, the program's own ones as null.
        const QJsonObject back = file.toJson();
        const QJsonObject original = list[0].toObject();
        // The loop walks the original's keys, so it finds lost or changed ones but not additions;
        // the program's own keys are checked separately below.
        for (auto it = original.begin(); it != original.end(); ++it)
            QCOMPARE(back.value(it.key()), it.value());
        for (const auto& key : {u"ID"_s, u"Remote"_s, u"Parent"_s, u"Dirty"_s, u"DisplayName"_s})
            QVERIFY(back.value(key).isNull());
    }

    void integerFromAnyNumber_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("size");
        QTest::newRow("fraction dropped") << QByteArray("12.7") << qint64(12);
        // Truncation, not rounding down: -12.7 gives -12, where floor would give -13.
        QTest::newRow("negative toward zero") << QByteArray("-12.7") << qint64(-12);
        QTest::newRow("folder") << QByteArray("-1") << qint64(-1);
        QTest::newRow("exponent") << QByteArray("1e3") << qint64(1000);
        // 2^53 + 1 is the first whole number a double cannot hold, so this row fails if the value
        // passes through a double on the way.
        QTest::newRow("above 2^53 exact") << QByteArray("9007199254740993") << qint64(9007199254740993LL);
        QTest::newRow("int64 max") << QByteArray("9223372036854775807") << std::numeric_limits<qint64>::max();
        // 1e30 does not fit in 64 bits, and converting such a double directly is undefined in C++;
        // the largest qint64 is expected instead.
        QTest::newRow("beyond int64 saturates") << QByteArray("1e30") << std::numeric_limits<qint64>::max();
    }
    void integerFromAnyNumber()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, size);
        QCOMPARE(FileItem::fromJson(listingEntry(json)).size(), size);
    }

    // Each row is a complete entry with one fault, and FileItem::fromJson must throw rather than
    // return a partly filled item.
    void wrongTypeFailsTheWholeRecord_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("size as text") << QByteArray(
            R"({"Path":"a","Name":"a","MimeType":"x","ModTime":"t","IsDir":false,"Size":"5"})");
        QTest::newRow("no MimeType") << QByteArray(R"({"Path":"a","Name":"a","ModTime":"t","IsDir":false,"Size":5})");
        QTest::newRow("null required") << QByteArray(
            R"({"Path":"a","Name":null,"MimeType":"x","ModTime":"t","IsDir":false,"Size":5})");
        // 1 is not taken as true; only a JSON bool will do.
        QTest::newRow("IsDir as number") << QByteArray(
            R"({"Path":"a","Name":"a","MimeType":"x","ModTime":"t","IsDir":1,"Size":5})");
        // The parent is read by the same strict rules as the entry itself, so its missing keys
        // fail the child too.
        QTest::newRow("bad nested parent") << QByteArray(
            R"({"Path":"a","Name":"a","MimeType":"x","ModTime":"t","IsDir":false,"Size":5,"Parent":{"Name":"p"}})");
        // Dirty may be absent, but when it is present its type must be right.
        QTest::newRow("Dirty as text") << QByteArray(
            R"({"Path":"a","Name":"a","MimeType":"x","ModTime":"t","IsDir":false,"Size":5,"Dirty":"true"})");
    }
    void wrongTypeFailsTheWholeRecord()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, FileItem::fromJson(parse(json)));
    }

    void fileItemIsSharedAndComparedByIdentity()
    {
        const QJsonObject entry = listingEntry("5");
        FileItem a = FileItem::fromJson(entry);
        // Reading the same JSON twice makes two separate entries, which therefore compare unequal.
        const FileItem b = FileItem::fromJson(entry);
        QVERIFY(a != b); // same contents, two entries
        // Copying a FileItem copies the handle, not the contents. Even this const copy sees
        // setDirty() made through a.
        const FileItem alias = a;
        a.setDirty(true);
        QCOMPARE(alias.dirty(), true); // a change is seen through every handle
        QVERIFY(alias == a);
        // Equal handles must hash alike, or a QSet or QHash would hold the same entry twice.
        QCOMPARE(qHash(alias), qHash(a));

        QCOMPARE(kErrorFileItem.name(), u"Error"_s);
        QCOMPARE(kErrorFileItem.size(), -1);
        QCOMPARE(kErrorFileItem.dirty(), false);
        QCOMPARE(kErrorFileItem.remote(), std::nullopt);
        // Filled with the same values as kErrorFileItem, yet not equal to it. Code that tests for
        // the error item must therefore compare with kErrorFileItem or a copy of it, not build its
        // own.
        const FileItem lookalike(false, QString(), QString(), u"Error"_s, QString(), -1, {.dirty = false});
        QVERIFY(lookalike != kErrorFileItem);
        QVERIFY(FileItem(kErrorFileItem) == kErrorFileItem);
    }

    void fileItemParentRoundTripAndPrintedForm()
    {
        FileItem parent(true, u"inode/directory"_s, u"t0"_s, u"sub"_s, u"sub"_s, -1, {.remote = u"alias"_s});
        FileItem child(false, u"text/plain"_s, u"t1"_s, u"b"_s, u"sub/b"_s, 3,
                       {.id = u"sub/b"_s, .remote = u"alias"_s, .parent = parent, .displayName = u"B"_s});
        // The item read back is a new entry, so == would be false here; the contents are compared
        // through the parent's fields and toString().
        const FileItem back = FileItem::fromJson(child.toJson());
        QVERIFY(back.parent().has_value());
        QCOMPARE(back.parent()->path(), u"sub"_s);
        QCOMPARE(back.parent()->remote(), u"alias"_s);
        QCOMPARE(back.displayName(), u"B"_s);
        QCOMPARE(back.toString(), child.toString());
        // Fields without a value print as "null", here ID, Parent, Dirty and DisplayName.
        QCOMPARE(parent.toString(),
                 u"FileItem(ID: null, IsDir: true, MimeType: inode/directory, ModTime: t0, Name: sub, Path: sub, "
                 "Size: -1, Remote: alias, Parent: null, Dirty: null, DisplayName: null)"_s);
    }

    void jobStatusOfRealReplies()
    {
        const JobStatus running = JobStatus::fromJson(fixture("job_status_running.json"));
        QCOMPARE(running.finished, false);
        QCOMPARE(running.output, std::nullopt); // rclone sends "output": null while running
        QCOMPARE(running.group, u"job/18"_s);
        const JobStatus failed = JobStatus::fromJson(fixture("job_status_failed.json"));
        QCOMPARE(failed.success, false);
        QCOMPARE(failed.error, u"directory not found"_s);
        // An empty object is a value of its own, distinct from the nullopt of the running job, and
        // the round trip below must keep the two apart.
        QCOMPARE(failed.output, QJsonObject());
        for (const JobStatus& s : {running, failed}) {
            QCOMPARE(JobStatus::fromJson(s.toJson()), s);
            // qHash has to agree with ==, so the hash is compared after the same round trip.
            QCOMPARE(qHash(JobStatus::fromJson(s.toJson())), qHash(s));
        }
        // An error reply is not a job status: it throws instead of giving a record full of
        // defaults.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, JobStatus::fromJson(parse(R"({"error":"job not found"})")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, JobStatus::fromJson(parse(R"({"id":3,"output":[1]})")));
    }

    void statsOfRealReplies()
    {
        const StatsItem running = StatsItem::fromJson(fixture("core_stats_running.json"));
        QCOMPARE(running.transferring->size(), 2);
        // A reference into the list held by running, which stays alive for the whole test.
        const TransferringItem& first = running.transferring->at(0);
        QCOMPARE(first.name, u"big.bin"_s);
        QCOMPARE(first.size, 3000000);
        QCOMPARE(first.percentage, 29);
        QVERIFY(!first.isWaiting); // rclone 1.60 does not send it
        QCOMPARE(running.eta, 12);
        // A floating-point value, so it is compared within a small tolerance.
        QVERIFY(qAbs(*running.elapsedTime - 3.6173413119999998) < 1e-12);
        const StatsItem unknown = StatsItem::fromJson(fixture("core_stats_unknown.json"));
        QCOMPARE(unknown.eta, std::nullopt); // null
        QCOMPARE(unknown.transferring, std::nullopt);
        // Zero bytes is a known value, unlike the missing eta and transferring above.
        QCOMPARE(unknown.bytes, 0);

        for (const StatsItem& s : {running, unknown, StatsItem::fromJson(fixture("core_stats_finished.json"))}) {
            const StatsItem again = StatsItem::fromJson(s.toJson());
            QCOMPARE(again, s);
            QCOMPARE(qHash(again), qHash(s));
            // The printed form is compared too, which would show a field that == happened to leave
            // out.
            QCOMPARE(again.toString(), s.toString());
        }
        // Guards against an == that is true for any two records, which would make the round-trip
        // checks worthless.
        QVERIFY(StatsItem::fromJson(fixture("core_stats_finished.json")) != unknown);
    }

    void statsEdgeCases()
    {
        // No key of the statistics is required; an empty reply equals a default record.
        QCOMPARE(StatsItem::fromJson({}), StatsItem());
        // An empty list is kept as a list, while null and a missing key both give nullopt.
        QCOMPARE(StatsItem::fromJson(parse(R"({"transferring":[]})")).transferring, QList<TransferringItem>());
        QCOMPARE(StatsItem::fromJson(parse(R"({"transferring":null})")).transferring, std::nullopt);
        QCOMPARE(StatsItem::fromJson(parse(R"({"transferring":[{"name":"a","size":1,"isWaiting":null}]})"))
                     .transferring->at(0)
                     .isWaiting,
                 false);
        // Inside the list the rules are stricter: an item without size throws, though a null
        // isWaiting just above reads as false.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, StatsItem::fromJson(parse(R"({"transferring":[{"name":"a"}]})")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, StatsItem::fromJson(parse(R"({"transferring":[3]})")));
        // 0 is not accepted as false.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, StatsItem::fromJson(parse(R"({"fatalError":0})")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, StatsItem::fromJson(parse(R"({"bytes":"12"})")));
        // The fraction is dropped, so 2.9 gives 2, not 3.
        QCOMPARE(StatsItem::fromJson(parse(R"({"errors":2.9,"speed":3})")).errors, 2);
        // The error rclone counted last, which the person is told when a job stops moving.
        QCOMPARE(StatsItem::fromJson(parse(R"({"lastError":"connection refused"})")).lastError,
                 std::optional<QString>(u"connection refused"_s));
        // Counts the fields without a value in an empty record; adding an optional field to
        // toString() changes this number.
        QCOMPARE(StatsItem().toString().count(u"null"_s), 22);
    }

    void transferredOfRealReply()
    {
        const QJsonArray list = fixture("core_transferred.json").value(u"transferred"_s).toArray();
        QCOMPARE(list.size(), 4);
        const TransferredItem big = TransferredItem::fromJson(list[1].toObject());
        QCOMPARE(big.name, u"big.bin"_s);
        QCOMPARE(big.getTransferTime(), u"00:00:14"_s);
        QCOMPARE(TransferredItem::fromJson(big.toJson()), big);
        QCOMPARE(qHash(TransferredItem::fromJson(big.toJson())), qHash(big));
        // The printed times keep all nine decimals, so they come from the stored text and not from
        // a parsed time.
        QVERIFY(big.toString().contains(u"started_at: 2026-12-15T03:36:45.329720445Z, completed_at: "_s));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, TransferredItem::fromJson(parse(R"({"checked":"no"})")));
    }

    // In the sub-ms row the real gap is 11.9999989 - 10.9999999 = 0.999999 s, which gives
    // 00:00:00. Cut to milliseconds it would be 11.999 - 10.999 = 1.000 s and give 00:00:01.
    void transferTime_data()
    {
        QTest::addColumn<QString>("started");
        QTest::addColumn<QString>("completed");
        QTest::addColumn<QString>("text");
        QTest::newRow("45 s") << u"2024-01-01T00:00:00Z"_s << u"2024-01-01T00:00:45Z"_s << u"00:00:45"_s;
        // Hours are not carried over into days: two days and 13 hours are 48 + 13 = 61 hours.
        QTest::newRow("61 h") << u"2024-01-01T00:00:00Z"_s << u"2024-01-03T13:00:00Z"_s << u"61:00:00"_s;
        // Four days and four hours make 96 + 4 = 100, so the hours may take three digits.
        QTest::newRow("100 h 5 min") << u"2024-01-01T00:00:00Z"_s << u"2024-01-05T04:05:00Z"_s << u"100:05:00"_s;
        // Milliseconds alone would make this a full second.
        QTest::newRow("sub-ms digits count")
            << u"2024-01-01T00:00:10.9999999Z"_s << u"2024-01-01T00:00:11.9999989Z"_s << u"00:00:00"_s;
        // 01:00 at +01:00 is 00:00 UTC, so the gap is 90 seconds. Ignoring the offset would make
        // the end come before the start.
        QTest::newRow("offsets") << u"2024-01-01T01:00:00+01:00"_s << u"2024-01-01T00:01:30Z"_s << u"00:01:30"_s;
        QTest::newRow("not a time") << u"yesterday"_s << u"2024-01-01T00:00:00Z"_s << QString();
        // An end before the start gives an empty text, as a time that cannot be read does, and not
        // a negative duration.
        QTest::newRow("backwards") << u"2024-01-01T00:00:09Z"_s << u"2024-01-01T00:00:00Z"_s << QString();
    }
    void transferTime()
    {
        QFETCH(QString, started);
        QFETCH(QString, completed);
        QFETCH(QString, text);
        TransferredItem t;
        t.startedAt = started;
        t.completedAt = completed;
        QCOMPARE(t.getTransferTime(), text);
        // A transfer that has no end time yet has no duration either.
        t.completedAt.reset();
        QCOMPARE(t.getTransferTime(), QString());
    }

    void remoteAbout()
    {
        const RemoteAbout local = RemoteAbout::fromJson(fixture("operations_about_local.json"));
        // These byte counts exceed 32 bits, so the getters need a 64-bit type.
        QCOMPARE(local.free(), 84683718656);
        QCOMPARE(local.used(), 18061561856);
        QCOMPARE(local.other(), -1);
        const RemoteAbout partial = RemoteAbout::fromJson(parse(R"({"free":5,"used":7,"other":null})"));
        QCOMPARE(partial.free(), 5);
        // null is reported as -1, which keeps an unknown amount apart from a real 0.
        QCOMPARE(partial.other(), -1);
        QCOMPARE(partial.used(), 7);
        // A fraction throws here, while FileItem's Size and the error count in StatsItem drop it.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, RemoteAbout::fromJson(parse(R"({"free":5,"total":1.5})")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, RemoteAbout::fromJson(parse(R"({"used":"7"})")));
    }

    void diskUsage()
    {
        // rclone 1.60 has no core/du; this is the reply form of the versions that have it.
        const QJsonObject reply = parse(R"({"dir":"/data","info":{"Available":10,"Free":12,"Total":40}})");
        const DiskUsage du = DiskUsage::fromJson(reply);
        QCOMPARE(du.info.value(u"Free"_s), 12);
        QCOMPARE(DiskUsage::fromJson(du.toJson()), du);
        // The keys of info print in sorted order, the order in which QJsonObject walks them.
        QCOMPARE(du.toString(), u"DiskUsage(dir: /data, info: {Available: 10, Free: 12, Total: 40})"_s);
        // The numbers inside info must be whole; 1.5 fails the record.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, DiskUsage::fromJson(parse(R"({"dir":"/d","info":{"Free":1.5}})")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, DiskUsage::fromJson(parse(R"({"dir":"/d"})")));
    }

    void jobStatsExpandedFlips()
    {
        const JobStatsItemJobId listed(7, StatsItem::fromJson(fixture("core_stats_running.json")), true);
        // Returns a changed copy. The source must keep its own flag, as the last check shows, so a
        // caller has to use the result.
        const JobStatsItemJobId flipped = listed.withExpandedToggled();
        QCOMPARE(flipped.jobId(), 7);
        QCOMPARE(flipped.stats(), listed.stats());
        QVERIFY(!flipped.expanded());
        QVERIFY(listed.expanded());
    }
};

// Qt Test needs the class's generated code to find its slots, which is why the .moc include
// follows.
VANTYX_TEST_MAIN(TestRcRecords)
#include "tst_rc_records.moc"
