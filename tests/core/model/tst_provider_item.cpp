/*
 * Checks how ProviderItem and its Option entries are read from rclone's provider descriptions,
 * adjusted, copied and judged as secret or not. Most tests take a provider by name from a captured
 * reply through named() and one of its options through option(); the rest parse small JSON
 * literals to reach nulls, wrong types and the Sensitive mark, which the capture lacks. Lookups
 * that fail abort the run, so a test never goes on with an empty provider.
 */
#include "core/json/json_type_error.h"
#include "core/model/provider_item.h"
#include "test_env.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// config/providers of rclone 1.60.1.
QJsonArray realProviders()
{
    // QFINDTESTDATA gives an empty path when the fixture is not found; open() then fails and
    // qFatal ends the whole run.
    QFile f(QFINDTESTDATA("fixtures/config_providers.json"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture");
    return QJsonDocument::fromJson(f.readAll()).object().value(u"providers"_s).toArray();
}

// Reads the fixture again on each call and returns a new item, so a test may edit its item without
// affecting another. The name must match exactly, including case.
ProviderItem named(const QString& name)
{
    for (const QJsonValue& v : realProviders()) {
        if (v.toObject().value(u"Name"_s).toString() == name)
            return ProviderItem::fromJson(v.toObject());
    }
    qFatal("no such provider");
}

// Returns a reference into p.options, so p must outlive the result: keep the item in a named
// variable, not a temporary. If a name occurs more than once, the first entry is returned.
const Option& option(const ProviderItem& p, const QString& name)
{
    for (const Option& o : p.options) {
        if (o.name == name)
            return o;
    }
    qFatal("no such option");
}

QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

class TestProviderItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void realDescriptions()
    {
        const QJsonArray all = realProviders();
        QCOMPARE(all.size(), 46);
        // Reading every provider also proves that no real description trips the strict type
        // checks, since a JsonTypeError would fail the test.
        for (const QJsonValue& v : all)
            QCOMPARE(ProviderItem::fromJson(v.toObject()).name, v.toObject().value(u"Name"_s).toString());

        const ProviderItem crypt = named(u"crypt"_s);
        const Option& password = option(crypt, u"password"_s);
        QVERIFY(password.isPassword);
        QVERIFY(password.required);
        // A freshly read option starts with its default as the text to edit.
        QCOMPARE(option(crypt, u"filename_encryption"_s).valueText, u"standard"_s);
        QCOMPARE(option(crypt, u"filename_encryption"_s).examples->size(), 3);
        // Line breaks in the help are replaced while reading; nullsAndWrongTypes shows the exact
        // result.
        QVERIFY(!option(crypt, u"remote"_s).help.contains(u'\n'));
        QCOMPARE(option(crypt, u"remote"_s).fieldName, QString()); // 1.60 has no FieldName
        QCOMPARE(option(crypt, u"remote"_s).groups, std::nullopt); // nor Groups
        // Absent examples become an empty list, not nullopt, while absent groups stay nullopt.
        QCOMPARE(option(crypt, u"remote"_s).examples, QList<Example>());
    }

    void adjustments()
    {
        const ProviderItem s3 = named(u"s3"_s);
        QVERIFY(option(s3, u"provider"_s).required); // rclone says it is not
        QVERIFY(option(s3, u"region"_s).provider.has_value());

        const ProviderItem dropbox = named(u"dropbox"_s);
        // The Dropbox entry is added while reading and stands last, so code that adds further
        // options after it would break this lookup.
        const Option& business = dropbox.options.last();
        QCOMPARE(business.name, u"dropbox_business"_s);
        QCOMPARE(business.fieldName, u"dropbox_business"_s);
        QCOMPARE(business.type, u"bool"_s);
        QCOMPARE(business.defaultStr, u"false"_s);
        QCOMPARE(business.valueText, u"false"_s);
        QCOMPARE(business.help, u"Set to true if you are using Dropbox Business."_s);
        QVERIFY(!business.required && !business.isPassword && !business.advanced);
        // nullopt here, unlike options read from JSON, whose missing examples become an empty
        // list.
        QCOMPARE(business.examples, std::nullopt);
        QCOMPARE(business.provider, std::nullopt);
        QCOMPARE(business.groups, std::nullopt);
    }

    // rclone 1.60 marks only passwords: keys, tokens and secrets are known by their names there, while
    // what only says where a secret lives, or a yes-or-no, stays in view.
    void secretsAreKnownByNameWithoutRclonesMark_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("secret");
        QTest::newRow("webdav bearer token") << u"webdav"_s << u"bearer_token"_s << true;
        QTest::newRow("s3 secret key") << u"s3"_s << u"secret_access_key"_s << true;
        QTest::newRow("s3 access key id") << u"s3"_s << u"access_key_id"_s << true;
        QTest::newRow("sftp key in PEM") << u"sftp"_s << u"key_pem"_s << true;
        // This one is covered by IsPassword, not by the name rule.
        QTest::newRow("a password") << u"sftp"_s << u"pass"_s << true;
        QTest::newRow("drive token") << u"drive"_s << u"token"_s << true;
        // The name rule cannot be a plain search for "key" or "token": key_file, token_url and
        // bearer_token_command contain those words and must stay visible, while key_pem must not.
        QTest::newRow("sftp key file: a path") << u"sftp"_s << u"key_file"_s << false;
        QTest::newRow("drive token url") << u"drive"_s << u"token_url"_s << false;
        QTest::newRow("webdav token command") << u"webdav"_s << u"bearer_token_command"_s << false;
        QTest::newRow("sftp ask password: a bool") << u"sftp"_s << u"ask_password"_s << false;
        QTest::newRow("s3 env auth: a bool") << u"s3"_s << u"env_auth"_s << false;
        QTest::newRow("webdav url") << u"webdav"_s << u"url"_s << false;
        QTest::newRow("sftp host") << u"sftp"_s << u"host"_s << false;
    }
    void secretsAreKnownByNameWithoutRclonesMark()
    {
        QFETCH(QString, provider);
        QFETCH(QString, name);
        QFETCH(bool, secret);
        const ProviderItem item = named(provider); // the option lives in it
        const Option& o = option(item, name);
        // Confirms that rclone sent no mark, so the result below comes from the name or from
        // IsPassword.
        QCOMPARE(o.sensitive, std::nullopt);
        QCOMPARE(o.holdsSecret(), secret);
    }

    // Where rclone marks what is not to be shown, its mark decides.
    void rclonesMarkDecides_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("secret");
        QTest::newRow("marked") << QByteArray(R"({"Name":"user","Help":"h","Required":false,"IsPassword":false,)"
                                              R"("Advanced":false,"Type":"string","Sensitive":true})")
                                << true;
        // An explicit false beats the name rule, which would otherwise be free to hide a name like
        // this.
        QTest::newRow("unmarked, though named like a key")
            << QByteArray(R"({"Name":"api_key","Help":"h","Required":false,"IsPassword":false,)"
                          R"("Advanced":false,"Type":"string","Sensitive":false})")
            << false;
        // IsPassword outranks the mark: the option stays secret even with Sensitive false.
        QTest::newRow("a password, however marked")
            << QByteArray(R"({"Name":"pass","Help":"h","Required":false,"IsPassword":true,)"
                          R"("Advanced":false,"Type":"string","Sensitive":false})")
            << true;
    }
    void rclonesMarkDecides()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, secret);
        QCOMPARE(Option::fromJson(parse(json)).holdsSecret(), secret);
    }

    void copiesStartFromTheDefault()
    {
        ProviderItem loaded = named(u"crypt"_s);
        // Every text is overwritten, so a copy that carried over the current text would show
        // "edited" instead of "standard".
        for (Option& o : loaded.options)
            o.valueText = u"edited"_s;
        const ProviderItem copy = ProviderItem::copy(loaded);
        QCOMPARE(copy.name, loaded.name);
        QCOMPARE(copy.options.size(), loaded.options.size());
        QCOMPARE(option(copy, u"filename_encryption"_s).valueText, u"standard"_s);
        QCOMPARE(option(copy, u"filename_encryption"_s).examples, option(loaded, u"filename_encryption"_s).examples);
        // Copying keeps nullopt apart from an empty list; turning one into the other would make
        // the copy differ from its source.
        QCOMPARE(Option::copy(named(u"dropbox"_s).options.last()).examples, std::nullopt);
    }

    void nullsAndWrongTypes()
    {
        // The object is left open on purpose: the tests below append more keys and the closing
        // brace. Inside this slot the name hides the option() helper.
        const QByteArray option =
            R"({"Name":"o","Help":"a\nb","Required":false,"IsPassword":false,"Advanced":false,"Type":"string")";
        const ProviderItem p = ProviderItem::fromJson(
            parse(R"({"Name":"x","Description":"d","Options":[)" + option + R"(,"Examples":null}]})"));
        QCOMPARE(p.prefix, QString());
        QCOMPARE(p.options[0].examples, QList<Example>());
        // The \n in the raw string is a JSON escape, so the parser yields a real line break, which
        // reading turns into one space: "a", break, "b" becomes "a b".
        QCOMPARE(p.options[0].help, u"a b"_s);
        // A null option list counts as empty, yet an entry that is not an object, as in [1] below,
        // fails the whole provider.
        QCOMPARE(ProviderItem::fromJson(parse(R"({"Name":"x","Description":"d","Options":null})")).options.size(), 0);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, ProviderItem::fromJson(parse(R"({"Name":"x"})")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                                 ProviderItem::fromJson(parse(R"({"Name":"x","Description":"d","Options":[1]})")));
        // The fault sits two levels down, in an example's Value, and still comes out of
        // ProviderItem::fromJson; no half-read provider is returned.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                                 ProviderItem::fromJson(parse(R"({"Name":"x","Description":"d","Options":[)" + option +
                                                              R"(,"Examples":[{"Value":1,"Help":""}]}]})")));
        // "no" is text, not a bool, and is not interpreted.
        QVERIFY_THROWS_EXCEPTION(
            JsonTypeError,
            ProviderItem::fromJson(parse(
                R"({"Name":"x","Description":"d","Options":[{"Name":"o","Help":"","Required":"no","IsPassword":false,"Advanced":false,"Type":"s"}]})")));
    }
};

// The .moc include must stay after the class, because the generated code needs its full
// definition.
VANTYX_TEST_MAIN(TestProviderItem)
#include "tst_provider_item.moc"
