#include "core/json/json_fields.h"
#include "test_env.h"

#include <QHash>
#include <QJsonDocument>
#include <QTest>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr QLatin1StringView kKey("k");
constexpr QLatin1StringView kRecord("rec");

QString shown(qint64 v)
{
    return QString::number(v);
}
QString shown(double v)
{
    return QString::number(v);
}
QString shown(const QString& v)
{
    return u'"' + v + u'"';
}
QString shown(bool v)
{
    return v ? u"true"_s : u"false"_s;
}
QString shown(const QJsonObject& v)
{
    return QString::fromUtf8(QJsonDocument(v).toJson(QJsonDocument::Compact));
}
QString shown(const QJsonArray& v)
{
    return QString::fromUtf8(QJsonDocument(v).toJson(QJsonDocument::Compact));
}
template <typename T> QString shown(const std::optional<T>& v)
{
    return v ? shown(*v) : u"absent"_s;
}

using Reader = std::function<QString(const QJsonObject&)>;

Reader readerNamed(const QString& name)
{
    using namespace JsonFields;
    // clang-format off
    const QHash<QString, Reader> readers{
        {u"optInt"_s, [](const QJsonObject& o) { return shown(optInt(o, kKey, kRecord)); }},
        {u"requireInt"_s, [](const QJsonObject& o) { return shown(requireInt(o, kKey, kRecord)); }},
        {u"optWholeInt"_s, [](const QJsonObject& o) { return shown(optWholeInt(o, kKey, kRecord)); }},
        {u"optReal"_s, [](const QJsonObject& o) { return shown(optReal(o, kKey, kRecord)); }},
        {u"optString"_s, [](const QJsonObject& o) { return shown(optString(o, kKey, kRecord)); }},
        {u"requireString"_s, [](const QJsonObject& o) { return shown(requireString(o, kKey, kRecord)); }},
        {u"optBool"_s, [](const QJsonObject& o) { return shown(optBool(o, kKey, kRecord)); }},
        {u"requireBool"_s, [](const QJsonObject& o) { return shown(requireBool(o, kKey, kRecord)); }},
        {u"optObject"_s, [](const QJsonObject& o) { return shown(optObject(o, kKey, kRecord)); }},
        {u"requireObject"_s, [](const QJsonObject& o) { return shown(requireObject(o, kKey, kRecord)); }},
        {u"optArray"_s, [](const QJsonObject& o) { return shown(optArray(o, kKey, kRecord)); }},
    };
    // clang-format on
    return readers.value(name);
}

} // namespace

class TestJsonFields : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every typed read under the one rule set: absent and null alike, another type or a missing
    // required key an error naming record and key, in the words rc failures show.
    void readsByTheOneRule_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* reader, const char* json, const QString& expected) {
            QTest::addRow("%s %s", reader, json) << QString::fromLatin1(reader) << QByteArray(json) << expected;
        };
        const QString missing = u"error: rec.k: required key is missing"_s;
        row("optInt", "{}", u"absent"_s);
        row("optInt", R"({"k":null})", u"absent"_s);
        row("optInt", R"({"k":12.7})", u"12"_s);
        row("optInt", R"({"k":"12"})", u"error: rec.k: expected a number, got a text"_s);
        row("requireInt", R"({"k":5})", u"5"_s);
        row("requireInt", "{}", missing);
        row("requireInt", R"({"k":null})", missing);
        row("requireInt", R"({"k":true})", u"error: rec.k: expected a number, got a boolean"_s);
        row("optWholeInt", R"({"k":7})", u"7"_s);
        row("optWholeInt", R"({"k":null})", u"absent"_s);
        row("optWholeInt", R"({"k":1.5})", u"error: rec.k: expected an integer, got 1.5"_s);
        row("optWholeInt", R"({"k":"7"})", u"error: rec.k: expected an integer, got a text"_s);
        row("optReal", R"({"k":1.5})", u"1.5"_s);
        row("optReal", "{}", u"absent"_s);
        row("optReal", R"({"k":[]})", u"error: rec.k: expected a number, got a list"_s);
        row("optString", R"({"k":"a"})", u"\"a\""_s);
        row("optString", R"({"k":null})", u"absent"_s);
        row("optString", R"({"k":3})", u"error: rec.k: expected a text, got a number"_s);
        row("requireString", R"({"k":""})", u"\"\""_s);
        row("requireString", "{}", missing);
        row("requireString", R"({"k":{}})", u"error: rec.k: expected a text, got an object"_s);
        row("optBool", R"({"k":false})", u"false"_s);
        row("optBool", "{}", u"absent"_s);
        row("optBool", R"({"k":"true"})", u"error: rec.k: expected a boolean, got a text"_s);
        row("requireBool", R"({"k":true})", u"true"_s);
        row("requireBool", R"({"k":null})", missing);
        row("requireBool", R"({"k":1})", u"error: rec.k: expected a boolean, got a number"_s);
        row("optObject", R"({"k":{"a":1}})", uR"({"a":1})"_s);
        row("optObject", R"({"k":null})", u"absent"_s);
        row("optObject", R"({"k":1})", u"error: rec.k: expected an object, got a number"_s);
        row("requireObject", R"({"k":{}})", u"{}"_s);
        row("requireObject", "{}", missing);
        row("requireObject", R"({"k":[]})", u"error: rec.k: expected an object, got a list"_s);
        row("optArray", R"({"k":[1]})", u"[1]"_s);
        row("optArray", R"({"k":null})", u"absent"_s);
        row("optArray", R"({"k":{}})", u"error: rec.k: expected a list, got an object"_s);
    }
    void readsByTheOneRule()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, json);
        const Reader read = readerNamed(reader);
        QVERIFY2(read, qPrintable(reader));
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        QString got;
        try {
            got = read(object);
        } catch (const JsonTypeError& e) {
            got = u"error: "_s + e.message();
        }
        QTEST(got, "expected");
    }
};

VANTYX_TEST_MAIN(TestJsonFields)
#include "tst_json_fields.moc"
