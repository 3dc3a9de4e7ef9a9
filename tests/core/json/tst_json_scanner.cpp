#include "core/model/job_status.h"
#include "core/model/stats_item.h"
#include "core/model/transferred_item.h"
#include "test_env.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QByteArray fixture(const char* name)
{
    QFile f(QFINDTESTDATA(u"fixtures/"_s + QLatin1StringView(name)));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return f.readAll();
}

// The general way: the decoded document read field by field; nothing where it is not an object or a
// field does not fit.
template <typename T> std::optional<T> decoded(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    try {
        return T::fromJson(doc.object());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// As the client reads a core/transferred reply in general: every element of its "transferred" list.
std::optional<QList<TransferredItem>> decodedList(const QByteArray& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    const QJsonValue list = doc.object().value(u"transferred"_s);
    if (!doc.isObject() || !list.isArray())
        return std::nullopt;
    QList<TransferredItem> out;
    try {
        for (const QJsonValue& v : list.toArray()) {
            if (!v.isObject())
                return std::nullopt;
            out.append(TransferredItem::fromJson(v.toObject()));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return out;
}

QString text(const JobStatus& s)
{
    return s.toString();
}
QString text(const StatsItem& s)
{
    return s.toString();
}
QString text(const QList<TransferredItem>& items)
{
    QString out;
    for (const TransferredItem& t : items)
        out += t.toString() + u'\n';
    return out;
}

template <typename T> void compareWays(const std::optional<T>& scanned, const std::optional<T>& general, bool plain)
{
    // The direct read never decides differently: it reads the same record or leaves the text alone.
    if (scanned) {
        QVERIFY2(general, "read a text the general decoder refuses");
        QCOMPARE(*scanned, *general);
        QCOMPARE(text(*scanned), text(*general));
    }
    QCOMPARE(bool(scanned), plain);
}

} // namespace

class TestJsonScanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAsTheGeneralDecoder_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("plain"); // read directly, not left to the general decoder

        const auto status = [](const char* name, const QByteArray& text, bool plain) {
            QTest::newRow(name) << u"status"_s << text << plain;
        };
        const auto stats = [](const char* name, const QByteArray& text, bool plain) {
            QTest::newRow(name) << u"stats"_s << text << plain;
        };
        const auto transferred = [](const char* name, const QByteArray& text, bool plain) {
            QTest::newRow(name) << u"transferred"_s << text << plain;
        };
        status("status running", fixture("job_status_running.json"), true);
        status("status finished", fixture("job_status_finished.json"), true);
        status("status failed", fixture("job_status_failed.json"), true);
        stats("stats running", fixture("core_stats_running.json"), true);
        stats("stats finished", fixture("core_stats_finished.json"), true);
        stats("stats unknown eta", fixture("core_stats_unknown.json"), true);
        transferred("transferred", fixture("core_transferred.json"), true);

        status("escapes", "{\"id\":2,\"error\":\"not found: \\\"a\\\\b\\\" \\/ \\t\\n \\u00e9\\u20ac\"}", true);
        status("non-ASCII text", "{\"id\":2,\"error\":\"caf\xc3\xa9 \xf0\x9f\x98\x80\"}", true);
        status("white space", " \r\n\t{ \"id\" : 2 , \"finished\" : true }\n", true);
        status("unknown keys skipped", R"({"x":[1,{"y":[true,null,"z"]}],"id":2,"duration":1.5e-3})", true);
        status("output object", R"({"id":2,"output":{"a":[1,2]},"finished":true})", true);
        status("nulls", R"({"id":2,"startTime":null,"finished":null,"output":null})", true);
        status("id from a fraction", R"({"id":2.9})", true);
        stats("whole-number forms", R"({"bytes":1e3,"errors":2.9,"checks":-0,"speed":3,"eta":-12.7})", true);
        stats("beyond 64 bits", R"({"bytes":1e30,"totalBytes":-99999999999999999999,"transfers":9223372036854775807})",
              true);
        stats("above 2^53", R"({"bytes":9007199254740993,"speed":9007199254740993})", true);
        stats("transferring null and empty", R"({"transferring":null,"bytes":1})", true);
        stats("transferring empty", R"({"transferring":[]})", true);
        stats("transferring item", R"({"transferring":[{"name":"a","size":1,"isWaiting":null,"speed":2.5}]})", true);
        stats("empty object", "{}", true);
        transferred("transferred empty", R"({"transferred":[]})", true);
        transferred("transferred nulls", R"({"transferred":[{"name":null,"size":2.5,"checked":true}],"x":1})", true);

        // Left to the general decoder, which refuses them or reads them its own way.
        status("no id", R"({"error":"job not found"})", false);
        status("output a list", R"({"id":3,"output":[1]})", false);
        status("id as text", R"({"id":"3"})", false);
        status("repeated field", R"({"id":3,"id":4})", false);
        status("escaped key", R"({"\u0069d":3})", false);
        status("surrogate pair", R"({"id":3,"error":"\ud83d\ude00"})", false);
        status("NUL escape", R"({"id":3,"error":"a\u0000b"})", false);
        status("control character", "{\"id\":3,\"error\":\"a\x01\"}", false);
        status("invalid UTF-8", "{\"id\":3,\"error\":\"\xc3\x28\"}", false);
        status("overlong UTF-8", "{\"id\":3,\"error\":\"\xc0\xaf\"}", false);
        status("encoded surrogate", "{\"id\":3,\"error\":\"\xed\xa0\x80\"}", false);
        status("bad escape", "{\"id\":3,\"error\":\"\\x\"}", false);
        status("garbage after", R"({"id":3} x)", false);
        status("trailing comma", R"({"id":3,})", false);
        status("leading zero", R"({"id":03})", false);
        status("bare fraction", R"({"id":1.})", false);
        status("not an object", "[1]", false);
        status("empty", "", false);
        status("cut short", "{\"id\":3,\"error\":\"ab", false);
        status("finished as number", R"({"id":3,"finished":1})", false);
        stats("number out of range", R"({"speed":1e400})", false);
        stats("item without size", R"({"transferring":[{"name":"a"}]})", false);
        stats("item not an object", R"({"transferring":[3]})", false);
        stats("boolean as number", R"({"fatalError":0})", false);
        stats("number as text", R"({"bytes":"12"})", false);
        stats("bad unknown value", R"({"bytes":1,"x":[1,]})", false);
        transferred("no list", R"({"x":[]})", false);
        transferred("list null", R"({"transferred":null})", false);
        transferred("element not an object", R"({"transferred":[1]})", false);
        transferred("size as text", R"({"transferred":[{"size":"1"}]})", false);
        transferred("list repeated", R"({"transferred":[],"transferred":[]})", false);
    }
    void readsAsTheGeneralDecoder()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, text);
        QFETCH(bool, plain);
        if (record == u"stats")
            compareWays(StatsItem::scan(text), decoded<StatsItem>(text), plain);
        else if (record == u"status")
            compareWays(JobStatus::scan(text), decoded<JobStatus>(text), plain);
        else
            compareWays(TransferredItem::scanList(text), decodedList(text), plain);
    }
};

VANTYX_TEST_MAIN(TestJsonScanner)
#include "tst_json_scanner.moc"
