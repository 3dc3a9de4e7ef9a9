// ctest-label: integration
#include "api_test_util.h"
#include "fake_rc_server.h"
#include "file_tree_util.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/compare/folder_comparator.h"
#include "core/controller/files/fetch_child_file_items.h"
#include "core/log/program_log.h"
#include "core/paths/rclone_path.h"
#include "core/rc/api.h"
#include "core/rc/rc_http_client.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using vantyx::test::await;
using vantyx::test::buildFolder;
using vantyx::test::FakeRcServer;
using vantyx::test::RcloneFixture;

namespace {

using Lists = QList<QList<CompareItem>>;

// A reader that the test can drop while it waits, with the sequence it reads, as a consumer that goes away
// mid-listing does; a waiting QCoro::Task cannot be dropped (its frame would stay behind, never resumed).
struct DroppableReader {
    // The coroutine body starts inside the call and its frame stays allocated until the handle
    // destroys it, which leaves the lifetime entirely to the owning DroppableReader.
    struct promise_type {
        DroppableReader get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Staying suspended at the end keeps the frame for the destructor. If the frame freed
        // itself here, the handle would dangle and be destroyed a second time.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    DroppableReader(std::coroutine_handle<promise_type> h) : handle(h) {}
    // The source's handle becomes null, so just one object destroys the frame.
    DroppableReader(DroppableReader&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    // Destroying is allowed because the coroutine is suspended whenever the test gets here, either
    // in its co_await or at its final suspend point. It also runs the destructors of what the
    // frame holds.
    ~DroppableReader()
    {
        if (handle)
            handle.destroy();
    }
    std::coroutine_handle<promise_type> handle;
};

QString typeName(FileComparisonType t)
{
    // There is no default branch, so a compiler can warn about an enumerator that is not handled;
    // the "?" after the switch covers values outside the enumeration.
    switch (t) {
    case FileComparisonType::copyToRight:
        return u"copyToRight"_s;
    case FileComparisonType::delete_:
        return u"delete"_s;
    case FileComparisonType::copyToLeft:
        return u"copyToLeft"_s;
    case FileComparisonType::equal:
        return u"equal"_s;
    case FileComparisonType::notEqual:
        return u"notEqual"_s;
    case FileComparisonType::none:
        return u"none"_s;
    }
    return u"?"_s;
}

// One delivered list as "kind:leftName|rightName, ...", an absent side as "-".
QStringList render(const Lists& lists)
{
    // One string per delivered list keeps the boundaries between deliveries visible: two rows in
    // one list read "a, b", two lists of one row give two strings.
    QStringList out;
    for (const QList<CompareItem>& list : lists) {
        QStringList rows;
        for (const CompareItem& r : list)
            if (r.isUnreadableNotice())
                rows.append(u"unreadable:"_s + (r.leftUnreadable ? u"L"_s : u""_s) +
                            (r.rightUnreadable ? u"R"_s : u""_s));
            else
                rows.append(typeName(r.type) + u':' + (r.left ? r.left->Name : u"-"_s) + u'|' +
                            (r.right ? r.right->Name : u"-"_s));
        out.append(rows.join(u", "_s));
    }
    return out;
}

// Reads a whole sequence as the comparison dialog does, calling `afterEach` with the count so far.
QCoro::Task<Lists> collect(QCoro::AsyncGenerator<QList<CompareItem>> sequence, std::function<void(int)> afterEach = {})
{
    Lists out;
    for (auto it = co_await sequence.begin(); it != sequence.end(); co_await ++it) {
        out.append(*it);
        // The callback runs before the next list is asked for, which lets a test stop or delete
        // the comparator, or change the folders, at an exact point between two deliveries.
        if (afterEach)
            afterEach(out.size());
    }
    co_return out;
}

Lists compare(FolderComparator& comparator)
{
    // A stop set earlier stays in force until a reset, so a comparator that is used again has to
    // be reset first.
    comparator.reset();
    return await(collect(comparator.compareFolders(comparator.srcPath(), comparator.dstPath())));
}

CompactFileItem entry(const QString& name, qint64 size, bool dir = false, const QString& id = QString())
{
    // Without an id the name serves as the ID, so entries of different names stay distinct in the
    // matching.
    return CompactFileItem{id.isEmpty() ? name : id, name, dir, size, QString(), name, QString()};
}

const QStringList kNestedLeft{u"top.txt=3"_s, u"x/g.txt=3"_s, u"x/y/f.txt=3"_s};
const QStringList kNestedRight{u"top.txt=3"_s, u"x/y/f.txt=4"_s, u"z/h.txt=1"_s};
// Within a level the files come first as one list, then each folder's row followed by that
// folder's whole subtree. So x is finished, including x/y, before z begins. Folder rows show the
// path below the root, file rows the bare name. Other slots index into this order: 1 is x, 2 is
// g.txt and 6 is h.txt.
const QStringList kNestedExpected{
    u"equal:top.txt|top.txt"_s, u"none:x|x"_s, u"copyToRight:g.txt|-"_s, u"none:x/y|x/y"_s,
    u"notEqual:f.txt|f.txt"_s,  u"none:-|z"_s, u"delete:-|h.txt"_s};

} // namespace

class TestFolderComparator : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;
    // Counts the folder pairs made so far, so that a slot never finds files of an earlier one in
    // its folders.
    int _case = 0;

    // A fresh pair of folders under the alias remote; answers the two roots.
    std::pair<QString, QString> pair(const QStringList& left, const QStringList& right)
    {
        // The first call gives "case1/left" and "case1/right". Files are made on disk below the
        // data folder, while the answered roots are relative to the alias remote and have no
        // leading slash.
        const QString base = u"case%1"_s.arg(++_case);
        buildFolder(_rclone.dataDir() + u'/' + base + u"/left"_s, left);
        buildFolder(_rclone.dataDir() + u'/' + base + u"/right"_s, right);
        return {base + u"/left"_s, base + u"/right"_s};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_rclone.start());
        // A failed listing is tried again after this delay; a short one keeps the slots with
        // failing listings quick.
        setListingRetryDelay(50ms);
        // The comparator lists through the global API, so that has to point at this rclone before
        // a slot runs.
        vantyx::test::connectApiTo(_rclone);
    }

    void comparesTrees_data()
    {
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("right");
        QTest::addColumn<QStringList>("expected");
        // Nothing to compare means no list at all, not one empty list.
        QTest::newRow("two empty folders deliver nothing") << QStringList() << QStringList() << QStringList();
        // The time of change plays no part: name and size alone decide that a file is equal.
        QTest::newRow("same name and size, other times: equal")
            << QStringList{u"a.txt=3~"_s} << QStringList{u"a.txt=3"_s} << QStringList{u"equal:a.txt|a.txt"_s};
        QTest::newRow("other size") << QStringList{u"a.txt=3"_s} << QStringList{u"a.txt=5"_s}
                                    << QStringList{u"notEqual:a.txt|a.txt"_s};
        // The right-only a.txt comes last although its name sorts first. All three rows belong to
        // one list because they are files of the same level.
        QTest::newRow("left-driven rows first, then the right-only files")
            << QStringList{u"b.txt=1"_s, u"c.txt=2"_s} << QStringList{u"a.txt=1"_s, u"c.txt=2"_s}
            << QStringList{u"copyToRight:b.txt|-, equal:c.txt|c.txt, delete:-|a.txt"_s};
        QTest::newRow("nested folders, pre-order") << kNestedLeft << kNestedRight << kNestedExpected;
        // A level without files adds no empty list; the folder row stands alone.
        QTest::newRow("only folders: no file list for the level")
            << QStringList{u"d/"_s} << QStringList{u"d/"_s} << QStringList{u"none:d|d"_s};
        // A file and a folder are not paired by name. The file is one-sided on the left, and the
        // folder is walked as one that exists on the right alone.
        QTest::newRow("a file on the left, a folder of that name on the right")
            << QStringList{u"n=2"_s} << QStringList{u"n/inner.txt=1"_s}
            << QStringList{u"copyToRight:n|-"_s, u"none:-|n"_s, u"delete:-|inner.txt"_s};
        // The missing side shows as "-" all the way down, for the folder rows as well as the files
        // below them.
        QTest::newRow("a left-only subtree keeps to the left")
            << QStringList{u"only/a.txt=1"_s, u"only/sub/b.txt=1"_s} << QStringList()
            << QStringList{u"none:only|-"_s, u"copyToRight:a.txt|-"_s, u"none:only/sub|-"_s, u"copyToRight:b.txt|-"_s};
        // "%1" is the placeholder of QString::arg, so such a name would come out changed if it
        // were ever used as a format string.
        QTest::newRow("names with spaces, unicode and %1")
            << QStringList{u"%1.txt=1"_s, u"a b.txt=2"_s, u"sp ace %1/ünï 日本.txt=3"_s}
            << QStringList{u"%1.txt=1"_s, u"a b.txt=3"_s, u"sp ace %1/ünï 日本.txt=3"_s}
            << QStringList{u"equal:%1.txt|%1.txt, notEqual:a b.txt|a b.txt"_s, u"none:sp ace %1|sp ace %1"_s,
                           u"equal:ünï 日本.txt|ünï 日本.txt"_s};
        QTest::newRow("names match case-sensitively") << QStringList{u"A.txt=1"_s} << QStringList{u"a.txt=1"_s}
                                                      << QStringList{u"copyToRight:A.txt|-, delete:-|a.txt"_s};
    }
    void comparesTrees()
    {
        QFETCH(QStringList, left);
        QFETCH(QStringList, right);
        QFETCH(QStringList, expected);
        const auto [l, r] = pair(left, right);
        FolderComparator comparator(u"alias"_s, l, u"alias"_s, r);
        QCOMPARE(render(compare(comparator)), expected);
    }

    void entriesTellWhereTheyWereListed()
    {
        const auto [l, r] = pair(kNestedLeft, kNestedRight);
        FolderComparator comparator(u"alias"_s, l, u"alias"_s, r);
        const Lists lists = compare(comparator);
        // Checked before the rows are indexed, because QCOMPARE leaves the slot on a failure and
        // so guards the accesses below.
        QCOMPARE(lists.size(), kNestedExpected.size());
        const CompactFileItem& g = *lists[2][0].left; // x/g.txt
        // Path runs from the root of the remote, so it includes the comparison root; Remote is the
        // folder the entry was listed in. For x/g.txt they end in "/x/g.txt" and "/x".
        QCOMPARE(g.Path, l + u"/x/g.txt"_s);
        QCOMPARE(g.Remote, l + u"/x"_s);
        // This back end has no IDs of its own, so the path stands in for one.
        QCOMPARE(g.ID, g.Path);
        QCOMPARE(g.Size, 3);
        QVERIFY(!g.IsDir);
        QVERIFY(!g.ModTime.isEmpty());
        const CompareItem& x = lists[1][0];
        QVERIFY(x.isDir && x.visible);
        QCOMPARE(x.left->Path, l + u"/x"_s);
        // The folder x was itself listed in the right root, so its Remote is that root and not x.
        QCOMPARE(x.right->Remote, r);
        QCOMPARE(lists[6][0].right->Remote, r + u"/z"_s);
    }

    void localRootAndLeadingSlashes()
    {
        // A local root with absolute paths, and roots typed with a leading slash, compare alike.
        const auto [l, r] = pair(kNestedLeft, kNestedRight);
        // The same folders are reached here by absolute path under "/", so rows and order must
        // match those from the alias remote.
        FolderComparator local(u"/"_s, _rclone.dataDir() + u'/' + l, u"/"_s, _rclone.dataDir() + u'/' + r);
        QCOMPARE(render(compare(local)), kNestedExpected);
        FolderComparator slashed(u"alias"_s, u'/' + l, u"alias"_s, u'/' + r);
        const Lists lists = compare(slashed);
        QCOMPARE(render(lists), kNestedExpected);
        // The slash typed in front of the root is gone from the entries, so their paths have the
        // same form as for a root typed without it.
        QCOMPARE(lists[2][0].left->Remote, l + u"/x"_s);
    }

    void bucketRemoteFromItsRoot()
    {
        // The memory back end holds buckets: a listing path must not begin with a slash there, also for
        // folders common to two empty roots.
        buildFolder(_rclone.dataDir(), {u"seed.txt=3"_s});
        // Copying into the memory remote creates the buckets "common" and "leftonly", each with
        // one file of the seed's 3 bytes.
        for (const QString& file : {u"common/f.txt"_s, u"leftonly/g.txt"_s}) {
            QCOMPARE(_rclone
                         .call(u"operations/copyfile"_s, {{u"srcFs"_s, u"alias:"_s},
                                                          {u"srcRemote"_s, u"seed.txt"_s},
                                                          {u"dstFs"_s, u"mem:"_s},
                                                          {u"dstRemote"_s, file}})
                         .status,
                     200);
        }
        // common/f.txt has the seed's size and therefore compares as equal. The seed itself lies
        // outside "backup" and does not turn up in the comparison.
        buildFolder(_rclone.dataDir() + u"/backup"_s, {u"common/f.txt=3"_s, u"x/h.txt=1"_s});
        FolderComparator both(u"mem"_s, QString(), u"alias"_s, u"backup"_s);
        const Lists lists = compare(both);
        QCOMPARE(render(lists), (QStringList{u"none:common|common"_s, u"equal:f.txt|f.txt"_s, u"none:leftonly|-"_s,
                                             u"copyToRight:g.txt|-"_s, u"none:-|x"_s, u"delete:-|h.txt"_s}));
        // With an empty root the folder's path is "common", not "/common"; joining root and name
        // with a slash regardless would break this.
        QCOMPARE(lists[1][0].left->Remote, u"common"_s);
        QCOMPARE(lists[1][0].right->Remote, u"backup/common"_s);
        QCOMPARE(lists[5][0].right->Remote, u"backup/x"_s);
        QCOMPARE(lists[5][0].right->Path, u"backup/x/h.txt"_s);
    }

    void aBigLevelIsMatchedAsASmallOne()
    {
        QStringList left;
        QStringList right;
        // Both sides together have at least 199 entries more than kMatchInBackgroundFrom, whatever
        // that constant is set to.
        const int n = int(FolderComparator::kMatchInBackgroundFrom / 2) + 100;
        for (int i = 0; i < n; ++i) {
            // The left has f0 to f(n-1), of size 2 where the number divides by 3 and size 1
            // otherwise. The right is shifted by 50 and all of size 1, so f0 to f49 are left-only
            // and the last 50 right-only. Of the shared ones, f51 is 2 against 1 and differs,
            // while f52 is 1 against 1 and is equal.
            left.append(u"f%1.bin=%2"_s.arg(i).arg(i % 3 ? 1 : 2));
            right.append(u"f%1.bin=1"_s.arg(i + 50));
        }
        const auto [l, r] = pair(left, right);
        FolderComparator comparator(u"alias"_s, l, u"alias"_s, r);
        const Lists lists = compare(comparator);
        QCOMPARE(lists.size(), 1);
        QHash<FileComparisonType, int> kinds;
        for (const CompareItem& row : lists[0])
            ++kinds[row.type];
        // The shared files are f50 to f(n-1), which is n - 50 of them.
        const int common = n - 50;
        int commonEqual = 0;
        // Adds one for each shared file whose number does not divide by 3, as those have size 1 on
        // both sides.
        for (int i = 50; i < n; ++i)
            commonEqual += i % 3 != 0;
        // The expected counts follow from how the names were built, so the slot holds for other
        // values of the threshold too.
        QCOMPARE(kinds[FileComparisonType::copyToRight], 50);
        QCOMPARE(kinds[FileComparisonType::delete_], 50);
        QCOMPARE(kinds[FileComparisonType::equal], commonEqual);
        QCOMPARE(kinds[FileComparisonType::notEqual], common - commonEqual);
    }

    void stopping_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("requests");
        // The two listings in flight (both sides are asked at once) are not compared, and nothing more is asked.
        QTest::newRow("stop while the first listings are in flight") << u"stopAtOnce"_s << QStringList() << 2;
        // Folder rows pending at the open level still come, each followed by nothing.
        QTest::newRow("stop after the first list")
            << u"stopAfterFirst"_s << QStringList{u"equal:top.txt|top.txt"_s, u"none:x|x"_s, u"none:-|z"_s} << 2;
        QTest::newRow("comparator gone after the first list")
            << u"deleteAfterFirst"_s << QStringList{u"equal:top.txt|top.txt"_s, u"none:x|x"_s, u"none:-|z"_s} << 2;
    }
    void stopping()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, expected);
        QFETCH(int, requests);
        const auto [l, r] = pair(kNestedLeft, kNestedRight);
        auto comparator = std::make_unique<FolderComparator>(u"alias"_s, l, u"alias"_s, r);
        // Counts finished requests, which shows whether the comparator went on listing after it
        // was told to stop.
        QSignalSpy finished(&RcTraffic::instance(), &RcTraffic::requestFinished);
        // The task starts inside this call and runs until it waits for the first listings. The
        // callback captures the pointer by reference, so it can delete the comparator while the
        // sequence is still being read.
        auto run = collect(comparator->compareFolders(l, r), [&](int count) {
            // Later lists must not trigger the action again; by then the comparator may be gone.
            if (count != 1)
                return;
            if (how == u"stopAfterFirst"_s)
                comparator->setStop(true);
            else if (how == u"deleteAfterFirst"_s)
                comparator.reset();
        });
        // Both root listings have already been sent at this point, which is why two requests are
        // expected and not none.
        if (how == u"stopAtOnce"_s)
            comparator->setStop(true);
        // Sizes are not needed to see the effect: g.txt, f.txt and h.txt are missing from the rows
        // because the levels below x and z were not listed.
        QCOMPARE(render(await(std::move(run))), expected);
        QCOMPARE(finished.size(), requests);
        // The pointer is null in the row that deletes the comparator, so there is nothing left to
        // ask.
        if (comparator) {
            // A stopped comparator lists nothing until it is reset.
            QVERIFY(await(comparator->fetchFileList(u"alias"_s, l)).isEmpty());
            comparator->reset();
            // The left root has two direct entries, top.txt and the folder x.
            QCOMPARE(await(comparator->fetchFileList(u"alias"_s, l)).size(), 2);
        }
    }

    void droppingTheSequenceMidListing()
    {
        const auto [l, r] = pair(kNestedLeft, kNestedRight);
        FolderComparator comparator(u"alias"_s, l, u"alias"_s, r);
        QSignalSpy finished(&RcTraffic::instance(), &RcTraffic::requestFinished);
        // The sequence and its reader are held by pointers so that the slot can end both at a
        // chosen moment rather than at the end of the scope.
        auto sequence = std::make_unique<QCoro::AsyncGenerator<QList<CompareItem>>>(comparator.compareFolders(l, r));
        bool delivered = false;
        // The lambda captures nothing and takes pointers as parameters, because its frame outlives
        // the call and must not reach back into a closure.
        auto reader = [](QCoro::AsyncGenerator<QList<CompareItem>>* from, bool* got) -> DroppableReader {
            co_await from->begin();
            *got = true;
        };
        auto reading = std::make_unique<DroppableReader>(reader(sequence.get(), &delivered));
        QCOMPARE(finished.size(), 0); // the left listing is under way
        sequence.reset();
        reading.reset(); // nothing resumes it now
        // The request outlives both the sequence and the reader, so the loop has to turn until its
        // reply arrives with nobody left to take it.
        QVERIFY(finished.wait(10000));
        // The listing ends into nothing; the comparator still works.
        QCOMPARE(render(compare(comparator)), kNestedExpected);
        // The flag is set right after the co_await, so it would be true if the dropped reader had
        // been resumed.
        QVERIFY(!delivered);
    }

    void aFolderThatCannotBeListedIsNotComparedAsEmpty()
    {
        // The right x goes away after its folder row has been delivered, before its level is listed:
        // rclone answers "directory not found", and x's left files must not turn into one-sided rows.
        const auto [l, r] = pair(kNestedLeft, kNestedRight);
        FolderComparator comparator(u"alias"_s, l, u"alias"_s, r);
        const QString rightX = _rclone.dataDir() + u'/' + r + u"/x"_s;
        const Lists lists = await(collect(comparator.compareFolders(l, r), [&](int count) {
            // The second list is the row of x. Removing the folder in the callback puts the change
            // exactly between that row and the listing of x.
            if (count == 2)
                QVERIFY(QDir(rightX).removeRecursively());
        }));
        // g.txt is left out although the left side could be read, since a one-sided row would
        // offer it for copying. The walk then goes on with z, so one unreadable folder does not
        // end the comparison.
        QCOMPARE(render(lists), (QStringList{u"equal:top.txt|top.txt"_s, u"none:x|x"_s, u"unreadable:R"_s,
                                             u"none:-|z"_s, u"delete:-|h.txt"_s}));

        // A comparison root that cannot be listed: one notice and nothing else.
        FolderComparator missing(u"alias"_s, l, u"alias"_s, r + u"/gone"_s);
        QCOMPARE(render(compare(missing)), QStringList{u"unreadable:R"_s});
    }

    void aLevelThatNeverEndsIsGivenUp()
    {
        // A listing whose reply never comes ends the comparison as unreadable on both sides instead of
        // leaving it waiting; the comparator works again afterwards.
        auto fake = std::make_unique<FakeRcServer>();
        fake->setReply(u"operations/list"_s, {200, "{}", true});
        QVERIFY(fake->listen());
        ConnectionInfo::Fields f;
        f.displayName = u"hanging"_s;
        f.remoteAddress = fake->address();
        // No account is used, so the connection needs no password to be selected.
        f.useAccount = false;
        vantyx::test::selectForTest(ConnectionInfo(f));
        // Puts the API back on the real rclone when a failed check leaves the slot early; the
        // later slots depend on that.
        auto back = qScopeGuard([this] { vantyx::test::connectApiTo(_rclone); });
        const auto [l, r] = pair(kNestedLeft, kNestedRight);
        FolderComparator comparator(u"alias"_s, l, u"alias"_s, r);
        // This bound on the wait for a level is what ends the comparison here, as the server gives
        // no reply.
        comparator.setLevelBound(200ms);
        QCOMPARE(render(compare(comparator)), QStringList{u"unreadable:LR"_s});

        // The given-up listings end into nothing once the server goes: each side's three tries fail
        // against the closed port, and none of them reaches the real rclone afterwards.
        const auto failedListings = [] {
            int n = 0;
            for (const LogEntry& e : ProgramLog::instance().history())
                n += e.message.startsWith(u"fetchChildFileItems - An error occurred"_s);
            return n;
        };
        // Entries from before this point must not count towards the six failures awaited below.
        ProgramLog::instance().clear();
        fake.reset();
        // Two sides with three tries each make six. Waiting for all of them before the API is
        // switched back keeps a late retry from going to the real rclone.
        QTRY_COMPARE_WITH_TIMEOUT(failedListings(), 6, 10000);
        // The switch back is done by hand on the next line, so the guard must not do it again when
        // the slot ends.
        back.dismiss();
        vantyx::test::connectApiTo(_rclone);
        QCOMPARE(render(compare(comparator)), kNestedExpected);
    }

    void matchingOfOneLevel()
    {
        // Back ends that allow several files of one name: the first of another size and the first of the
        // same size are both paired; an ID listed twice keeps its first place with the later entry.
        const QList<CompactFileItem> left{entry(u"a"_s, 3), entry(u"b"_s, 7), entry(u"c"_s, 1, false, u"id"_s),
                                          entry(u"d"_s, 2), entry(u"c2"_s, 1, false, u"id"_s)};
        // For "a" of size 3 the candidates are 1 (size 3), 2 (size 5) and 3 (size 3): 2 is the
        // first of another size and 1 the first of the same size. For "d" of size 2, both 6 and 7
        // differ and just 6 is taken, while 8 matches.
        const QList<CompactFileItem> right{
            entry(u"a"_s, 3, false, u"1"_s), entry(u"a"_s, 5, false, u"2"_s), entry(u"a"_s, 3, false, u"3"_s),
            entry(u"b"_s, 7, false, u"4"_s), entry(u"b"_s, 8, false, u"5"_s), entry(u"d"_s, 4, false, u"6"_s),
            entry(u"d"_s, 4, false, u"7"_s), entry(u"d"_s, 2, false, u"8"_s), entry(u"e"_s, 1, true)};
        const FolderComparator::LevelComparison level = FolderComparator::compareLevel(left, right);
        QStringList rows;
        for (const CompareItem& row : level.fileRows)
            rows.append(typeName(row.type) + u':' + (row.left ? row.left->ID : u"-"_s) + u'|' +
                        (row.right ? row.right->ID : u"-"_s));
        // For one name the differing pair comes before the equal one. The surplus entries 3 and 7
        // get no row at all, in particular no delete, because their name does exist on the left.
        QCOMPARE(rows, (QStringList{u"notEqual:a|2"_s, u"equal:a|1"_s, u"notEqual:b|5"_s, u"equal:b|4"_s,
                                    u"copyToRight:id|-"_s, u"notEqual:d|6"_s, u"equal:d|8"_s}));
        // "c" and "c2" share one ID, so they make one row at the place of "c" that carries the
        // later name.
        QCOMPARE(level.fileRows[4].left->Name, u"c2"_s);
        QCOMPARE(level.folders.size(), 1);
        // Folders are kept apart from the file rows; "e" exists on the right alone, so its left
        // side is empty.
        QCOMPARE(level.folders[0].name, u"e"_s);
        QVERIFY(!level.folders[0].left && level.folders[0].right);
    }

    void relativeNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("name");
        QTest::newRow("below the root") << u"photos/2023/may"_s << u"photos"_s << u"2023/may"_s;
        // An empty root still takes the leading slash off, so the result is relative in this case
        // too.
        QTest::newRow("empty root") << u"/x/y"_s << QString() << u"x/y"_s;
        // Removing every "a" from the path would damage the folder of that name further down.
        QTest::newRow("first occurrence only") << u"a/b/a/c"_s << u"a"_s << u"b/a/c"_s;
    }
    void relativeNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, root);
        QFETCH(QString, name);
        QCOMPARE(FolderComparator::relativeName(path, root), name);
    }

    void rowKindsAndSyncDirection()
    {
        const CompactFileItem f = entry(u"f"_s, 1);
        const CompactFileItem g = entry(u"g"_s, 1);
        QCOMPARE(CompareItem(f, std::nullopt).type, FileComparisonType::copyToRight);
        QCOMPARE(CompareItem(std::nullopt, f).type, FileComparisonType::delete_);
        QCOMPARE(CompareItem(f, f).type, FileComparisonType::equal);
        QCOMPARE(CompareItem(f, entry(u"f"_s, 2)).type, FileComparisonType::notEqual);
        // The sizes are the same here, so it is the differing name that makes the pair unequal.
        QCOMPARE(CompareItem(f, g).type, FileComparisonType::notEqual);
        // The third argument marks a folder, which gets no kind of its own even when one side is
        // missing.
        QCOMPARE(CompareItem(f, std::nullopt, true).type, FileComparisonType::none);

        QList<CompareItem> rows{CompareItem(f, std::nullopt), CompareItem(std::nullopt, f), CompareItem(f, f),
                                CompareItem(f, f, true)};
        // Reads the kinds anew at each call, since the rows are changed in place between the
        // checks.
        const auto kinds = [&] {
            QList<FileComparisonType> out;
            for (const CompareItem& r : rows)
                out.append(r.type);
            return out;
        };
        using T = FileComparisonType;
        for (CompareItem& r : rows)
            r.changeSyncDirection(false);
        // With the direction reversed, the left-only file is to be deleted and the right-only one
        // copied to the left. Equal files and folders keep their kind.
        QCOMPARE(kinds(), (QList<T>{T::delete_, T::copyToLeft, T::equal, T::none}));
        for (CompareItem& r : rows)
            r.changeSyncDirection(true);
        // Turning the direction back restores the kinds the rows were created with, so nothing is
        // lost by switching.
        QCOMPARE(kinds(), (QList<T>{T::copyToRight, T::delete_, T::equal, T::none}));
    }
};

VANTYX_TEST_MAIN(TestFolderComparator)
#include "tst_folder_comparator.moc"
