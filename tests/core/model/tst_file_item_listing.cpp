#include "core/json/json_type_error.h"
#include "core/model/file_item_listing.h"
#include "core/rc/listing_stream.h"
#include "test_env.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using vantyx::test::await;

namespace {
FileItem folder()
{
    return FileItem(true, u"inode/directory"_s, u"t"_s, u"data"_s, u"data"_s, -1, {.remote = u"alias"_s});
}

// What the general conversion makes of one entry, with the listing's own additions.
QString expectedFromGeneralConversion(const QByteArray& entry, const FileItem& dir)
{
    FileItem item = FileItem::fromJson(QJsonDocument::fromJson(entry).object());
    if (!item.id())
        item.setId(item.path());
    item.setRemote(dir.remote());
    item.setParent(dir);
    return item.toString();
}

QByteArray reply(const QByteArray& entries)
{
    return R"({"list":[)" + entries + "]}";
}
// Rows outside the test class: moc does not follow braces inside raw literals.
void agreementRows()
{
    QTest::addColumn<QByteArray>("entry");
    const QByteArray base = R"("MimeType":"text/plain","ModTime":"2024-01-01T00:00:00.123456789Z","IsDir":false)";
    QTest::newRow("plain") << R"({"Path":"d/a","Name":"a","Size":5,)" + base + "}";
    // Paths are kept as their folder's part plus the name only where they really split so.
    QTest::newRow("name ends a longer segment") << R"({"Path":"d/ab","Name":"b","Size":5,)" + base + "}";
    QTest::newRow("path elsewhere") << R"({"Path":"x/y","Name":"z","Size":5,)" + base + "}";
    QTest::newRow("name longer than path") << R"({"Path":"a","Name":"/a","Size":5,)" + base + "}";
    QTest::newRow("escaped path") << R"({"Path":"dé/ü","Name":"ü","Size":5,)" + base + "}";
    QTest::newRow("UTF-8 path") << "{\"Path\":\"d\xc3\xa9/\xc3\xbc\",\"Name\":\"\xc3\xbc\",\"Size\":5," + base + "}";
    QTest::newRow("with ID") << R"({"ID":"0AbC","Path":"a","Name":"a","Size":5,)" + base + "}";
    QTest::newRow("null ID") << R"({"ID":null,"Path":"a","Name":"a","Size":5,)" + base + "}";
    QTest::newRow("fraction") << R"({"Path":"a","Name":"a","Size":12.7,)" + base + "}";
    QTest::newRow("negative fraction") << R"({"Path":"a","Name":"a","Size":-0.5e1,)" + base + "}";
    QTest::newRow("beyond 2^53") << R"({"Path":"a","Name":"a","Size":9007199254740993,)" + base + "}";
    QTest::newRow("beyond int64") << R"({"Path":"a","Name":"a","Size":92233720368547758070,)" + base + "}";
    QTest::newRow("escapes") << R"({"Path":"q\"b\\c\u00e9\ud83d\ude00\/","Name":"\t","Size":1,)" + base + "}";
    QTest::newRow("unknown keys skipped")
        << R"({"Extra":{"a":[1,{"b":"c,}]"}],"d":"x"},"Path":"a","Name":"a","Size":1,"O":[],"P":{},)" + base + "}";
    QTest::newRow("own fields") << R"({"Path":"a","Name":"a","Size":1,"Dirty":true,"DisplayName":"A","Remote":"x",)" +
                                       base + "}";
    QTest::newRow("nested parent") << R"({"Path":"a","Name":"a","Size":1,"Parent":{"Path":"p","Name":"p","Size":-1,)" +
                                          base + "}," + base + "}";
    QTest::newRow("spaces") << " { \"Path\" : \"a\" ,\n\t\"Name\":\"a\", \"Size\" : 1 , " + base + " } ";
}

void badReplyRows()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no list") << QByteArray(R"({"other":[]})");
    QTest::newRow("null list") << QByteArray(R"({"list":null})");
    QTest::newRow("cut off") << QByteArray(R"({"list":[{"Path":"a","Na)");
    QTest::newRow("text after") << QByteArray(R"({"list":[]} x)");
    QTest::newRow("array at top") << QByteArray(R"([])");
    QTest::newRow("control character") << QByteArray("{\"list\":[],\"x\":\"a\x01\"}");
    QTest::newRow("bad number") << QByteArray(R"({"list":[],"x":01})");
    QTest::newRow("deep nesting") << "{\"x\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + ",\"list\":[]}";
}
} // namespace

// Entry `i` as rclone writes it, indented with tabs; `extra` goes in before its last key.
QByteArray indentedEntry(int i, const QByteArray& extra = {})
{
    const QByteArray n = QByteArray::number(i);
    return "\t\t{\n\t\t\t\"Path\": \"d/f" + n + "\",\n\t\t\t\"Name\": \"f" + n + "\",\n\t\t\t\"Size\": " + n +
           ",\n\t\t\t\"MimeType\": \"text/plain\",\n\t\t\t\"ModTime\": \"2026-01-01T00:00:00Z\",\n" + extra +
           "\t\t\t\"IsDir\": false\n\t\t}";
}

// A reply of `count` entries; `extras` puts something into some of them.
QByteArray indentedReply(int count, const QHash<int, QByteArray>& extras = {})
{
    QByteArray out = "{\n\t\"list\": [\n";
    for (int i = 0; i < count; ++i)
        out += indentedEntry(i, extras.value(i)) + (i + 1 < count ? ",\n" : "\n");
    return out + "\t]\n}\n";
}

void streamRows()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("inRuns"); // read in runs, not again whole (for the others it depends on the cuts)
    const QByteArray plain = indentedReply(200);
    QTest::newRow("indented") << plain << true;
    QTest::newRow("texts with escapes and braces")
        << indentedReply(200, {{7, "\t\t\t\"X\": \"\\n\\t\\t{\\\"\",\n"}, {150, "\t\t\t\"Y\": \"}, {\",\n"}}) << true;
    // A line inside an entry that starts like the next entry: the guess fails and the reply is read whole.
    QHash<int, QByteArray> nested;
    for (int i = 0; i < 200; i += 3)
        nested.insert(i, "\t\t\t\"Z\": [\n\t\t{}],\n");
    QTest::newRow("nested object at an entry's indent") << indentedReply(200, nested) << false;
    QTest::newRow("indented with spaces") << QByteArray(plain).replace('\t', "  ") << true;
    QTest::newRow("not indented") << QByteArray(plain).replace('\t', "").replace('\n', "") << false;
    QTest::newRow("empty list") << QByteArray("{\n\t\"list\": []\n}\n") << false;
    QTest::newRow("bad entry") << indentedReply(200, {{100, "\t\t\t\"Size\": \"x\",\n"}}) << false;
    QTest::newRow("cut off") << plain.first(plain.size() * 2 / 3) << false;
    QTest::newRow("cut off after the list") << plain.chopped(3) << false;
    QTest::newRow("text after") << plain + "x" << false;
    QTest::newRow("a second list") << plain.chopped(3) + ",\n\t\"list\": []\n}" << false;
    QTest::newRow("another key first") << "{\"other\": 1," + plain.mid(1) << false;
    QTest::newRow("control character") << QByteArray(plain).replace("f150\"", "f\t150\"") << false;
    QTest::newRow("not JSON") << QByteArray("<html>") << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

class TestFileItemListing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void realReply()
    {
        QFile f(QFINDTESTDATA("fixtures/operations_list.json"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const FileItem dir = folder();
        const QList<FileItem> items = FileItemListing::parseReply(f.readAll(), dir);
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].name(), u"a.txt"_s);
        QCOMPARE(items[0].id(), u"a.txt"_s); // the local back end sends no ID
        QCOMPARE(items[0].mimeType(), u"text/plain; charset=utf-8"_s);
        QCOMPARE(items[0].modTime(), u"2026-12-15T03:36:17.820434422Z"_s);
        QCOMPARE(items[1].size(), -1);
        QVERIFY(items[2].isDir());
        for (const FileItem& item : items) {
            QCOMPARE(item.remote(), u"alias"_s);
            QVERIFY(item.parent() == dir);
        }
    }

    // The listing reads replies straight into entries; it must agree with the general conversion.
    void agreesWithTheGeneralConversion_data() { agreementRows(); }
    void agreesWithTheGeneralConversion()
    {
        QFETCH(QByteArray, entry);
        const FileItem dir = folder();
        const QList<FileItem> items = FileItemListing::parseReply(reply(entry), dir);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].toString(), expectedFromGeneralConversion(entry, dir));
    }

    void badEntriesFailLikeTheGeneralConversion_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("no MimeType") << QByteArray(R"({"Path":"a","Name":"a","ModTime":"t","IsDir":false,"Size":5})");
        QTest::newRow("size as text") << QByteArray(
            R"({"Path":"a","Name":"a","MimeType":"x","ModTime":"t","IsDir":false,"Size":"5"})");
        QTest::newRow("null Name") << QByteArray(
            R"({"Path":"a","Name":null,"MimeType":"x","ModTime":"t","IsDir":false,"Size":5})");
        QTest::newRow("IsDir as number") << QByteArray(
            R"({"Path":"a","Name":"a","MimeType":"x","ModTime":"t","IsDir":0,"Size":5})");
        QTest::newRow("ID as number") << QByteArray(
            R"({"ID":3,"Path":"a","Name":"a","MimeType":"x","ModTime":"t","IsDir":false,"Size":5})");
        QTest::newRow("Remote as bool") << QByteArray(
            R"({"Remote":true,"Path":"a","Name":"a","MimeType":"x","ModTime":"t","IsDir":false,"Size":5})");
        QTest::newRow("bad parent") << QByteArray(
            R"({"Parent":{"Name":"p"},"Path":"a","Name":"a","MimeType":"x","ModTime":"t","IsDir":false,"Size":5})");
        QTest::newRow("not an object") << QByteArray(R"("a")");
    }
    void badEntriesFailLikeTheGeneralConversion()
    {
        QFETCH(QByteArray, entry);
        if (QJsonDocument::fromJson(entry).isObject())
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, FileItem::fromJson(QJsonDocument::fromJson(entry).object()));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, FileItemListing::parseReply(reply(entry), folder()));
    }

    void badReplies_data() { badReplyRows(); }
    void badReplies()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, FileItemListing::parseReply(body, folder()));
    }

    // Read in runs while it arrives, a reply gives exactly what reading it whole gives, or fails alike,
    // however it is cut into pieces.
    void streamReadsLikeTheWholeReply_data() { streamRows(); }
    void streamReadsLikeTheWholeReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, inRuns);
        const FileItem dir = folder();
        QStringList expected;
        QString error;
        try {
            for (const FileItem& item : FileItemListing::parseReply(body, dir, dir.remote()))
                expected.append(item.toString());
        } catch (const JsonTypeError& e) {
            error = e.message();
        }
        for (const qsizetype pieceSize : {qsizetype(1), qsizetype(97), qsizetype(4096), body.size()}) {
            for (const qsizetype runBytes : {qsizetype(300), ListingStream::kRunBytes}) {
                ListingStream stream(dir, dir.remote(), runBytes);
                for (qsizetype at = 0; at < body.size(); at += std::max<qsizetype>(1, pieceSize))
                    stream.feed(body.mid(at, pieceSize));
                const ListingStream::Result result = await(stream.finish());
                const QByteArray where =
                    "pieces of " + QByteArray::number(pieceSize) + ", runs of " + QByteArray::number(runBytes);
                QVERIFY2(result.error == error, where.constData());
                QStringList got;
                for (const FileItem& item : result.items) {
                    QVERIFY(item.parent() == dir);
                    got.append(item.toString());
                }
                QVERIFY2(got == expected, where.constData());
                // A boundary split between pieces is passed over, so single bytes are never cut.
                if (inRuns && pieceSize > 1 && runBytes < body.size() / 4)
                    QVERIFY2(stream.runs() > 1, where.constData());
            }
        }
    }

    void emptyFolderAndSharedTexts()
    {
        QCOMPARE(FileItemListing::parseReply(R"({"list":[]})", folder()).size(), 0);
        const QByteArray two =
            reply(R"({"Path":"a","Name":"a","Size":1,"MimeType":"x/y","ModTime":"t","IsDir":false},)"
                  R"({"Path":"b","Name":"b","Size":1,"MimeType":"x/y","ModTime":"t","IsDir":false})");
        const QList<FileItem> items = FileItemListing::parseReply(two, folder());
        // One copy of a MIME type serves every entry that has it.
        QCOMPARE(items[0].mimeType().constData(), items[1].mimeType().constData());
        FileItem a = items[0];
        a.setPath(u"elsewhere"_s); // the ID that was the path keeps its value
        QCOMPARE(a.id(), u"a"_s);
        QCOMPARE(a.name(), u"a"_s);

        // Entries of one folder share its part of their paths; renaming one leaves the path and ID of
        // every entry as they were.
        const QByteArray inFolder =
            reply(R"({"Path":"d/e/a","Name":"a","Size":1,"MimeType":"x","ModTime":"t","IsDir":false},)"
                  R"({"Path":"d/e/b","Name":"b","Size":1,"MimeType":"x","ModTime":"t","IsDir":false})");
        QList<FileItem> listed = FileItemListing::parseReply(inFolder, folder());
        listed[0].setName(u"renamed"_s);
        QCOMPARE(listed[0].path(), u"d/e/a"_s);
        QCOMPARE(listed[0].id(), u"d/e/a"_s);
        QCOMPARE(listed[0].toJson().value(u"Path"_s).toString(), u"d/e/a"_s);
        QCOMPARE(listed[1].path(), u"d/e/b"_s);
        listed[1].setPath(u"d/f/b"_s);
        QCOMPARE(listed[1].path(), u"d/f/b"_s);
        QCOMPARE(listed[1].id(), u"d/e/b"_s);
        QCOMPARE(listed[1].name(), u"b"_s);
    }
};

VANTYX_TEST_MAIN(TestFileItemListing)
#include "tst_file_item_listing.moc"
