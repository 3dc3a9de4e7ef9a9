#include "test_env.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/app_localizations_keys.h"
#include "core/l10n/app_localizations_zh.h"
#include "core/l10n/app_localizations_zh_tw.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QStringList kLanguages = {QStringLiteral("de"), QStringLiteral("en"),   QStringLiteral("es"),
                                QStringLiteral("fr"), QStringLiteral("ja"),   QStringLiteral("ko"),
                                QStringLiteral("zh"), QStringLiteral("zh_TW")};

QJsonObject catalogueData(const QString& language)
{
    const QDir dir(QStringLiteral(VANTYX_SOURCE_DIR "/l10n"));
    QFile file(dir.filePath(QStringLiteral("app_%1.json").arg(language)));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.fileName().toStdString());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(file.fileName().toStdString() + ": " + error.errorString().toStdString());
    return doc.object();
}

QStringList messageKeys(const QJsonObject& data)
{
    QStringList keys;
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (!it.key().startsWith(u'@'))
            keys << it.key();
    }
    return keys;
}

QSet<QString> placeholders(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QSet<QString> names;
    for (const auto& m : re.globalMatch(text))
        names << m.captured(1);
    return names;
}

// What a message must read: the data's template with each argument put in its place once.
QString fill(const QString& text, const QHash<QString, QString>& args)
{
    static const QRegularExpression re(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QString out;
    qsizetype pos = 0;
    for (const auto& m : re.globalMatch(text)) {
        out += text.mid(pos, m.capturedStart() - pos);
        out += args.value(m.captured(1));
        pos = m.capturedEnd();
    }
    return out + text.mid(pos);
}

// Arguments that look like placeholders themselves: they must come out exactly as given.
const QString kTarget = QStringLiteral("backup:{dropTarget}/%1 {n}");
const QString kTitle = QStringLiteral("Nightly %1 {jobTitle}");

struct MessageCall {
    QString key;
    std::function<QString(const AppLocalizations&)> call;
    QHash<QString, QString> args;
};

QList<MessageCall> messageCalls()
{
    using L = AppLocalizations;
    const QString name = QStringLiteral("photos{itemName}%2");
    const QString op = QStringLiteral("Copy %1");
    const QString where = QStringLiteral("drive:{historyLocation}/a%1");
    return {
        {QStringLiteral("confirmDragAndDropCopyText"),
         [](const L& l) { return l.confirmDragAndDropCopyText(1234567, kTarget); },
         {{QStringLiteral("itemCount"), QStringLiteral("1234567")}, {QStringLiteral("dropTarget"), kTarget}}},
        {QStringLiteral("confirmDragAndDropMoveText"),
         [](const L& l) { return l.confirmDragAndDropMoveText(2, kTarget); },
         {{QStringLiteral("itemCount"), QStringLiteral("2")}, {QStringLiteral("dropTarget"), kTarget}}},
        {QStringLiteral("copyMultipleItems"),
         [](const L& l) { return l.copyMultipleItems(QStringLiteral("12")); },
         {{QStringLiteral("itemCount"), QStringLiteral("12")}}},
        {QStringLiteral("cutMultipleItems"),
         [](const L& l) { return l.cutMultipleItems(QStringLiteral("%1")); },
         {{QStringLiteral("itemCount"), QStringLiteral("%1")}}},
        {QStringLiteral("pasteMultipleItems"),
         [](const L& l) { return l.pasteMultipleItems(QStringLiteral("3")); },
         {{QStringLiteral("itemCount"), QStringLiteral("3")}}},
        {QStringLiteral("deleteMultipleItems"),
         [](const L& l) { return l.deleteMultipleItems(QStringLiteral("{itemCount}")); },
         {{QStringLiteral("itemCount"), QStringLiteral("{itemCount}")}}},
        {QStringLiteral("confirmDeleteThisJob"),
         [](const L& l) { return l.confirmDeleteThisJob(kTitle); },
         {{QStringLiteral("jobTitle"), kTitle}}},
        {QStringLiteral("historyOfJobName"),
         [](const L& l) { return l.historyOfJobName(kTitle); },
         {{QStringLiteral("jobTitle"), kTitle}}},
        {QStringLiteral("sureToDelete"),
         [name](const L& l) { return l.sureToDelete(name); },
         {{QStringLiteral("itemName"), name}}},
        {QStringLiteral("operationSuccess"),
         [op](const L& l) { return l.operationSuccess(op); },
         {{QStringLiteral("operationName"), op}}},
        {QStringLiteral("deleteAllHistory"),
         [where](const L& l) { return l.deleteAllHistory(where); },
         {{QStringLiteral("historyLocation"), where}}},
        {QStringLiteral("jobStartedMessage"),
         [](const L& l) { return l.jobStartedMessage(kTitle); },
         {{QStringLiteral("jobTitle"), kTitle}}},
        {QStringLiteral("rcloneSelfUpdateFailed"),
         [](const L& l) { return l.rcloneSelfUpdateFailed(-10000); },
         {{QStringLiteral("resultCode"), QStringLiteral("-10000")}}},
        {QStringLiteral("displayNameReserved"),
         [](const L& l) { return l.displayNameReserved(kTitle); },
         {{QStringLiteral("name"), kTitle}}},
        {QStringLiteral("rcloneCannotSelfUpdate"),
         [where](const L& l) { return l.rcloneCannotSelfUpdate(where); },
         {{QStringLiteral("path"), where}}},
        {QStringLiteral("operationFailed"),
         [op](const L& l) { return l.operationFailed(op); },
         {{QStringLiteral("operationName"), op}}},
        {QStringLiteral("operationException"),
         [op](const L& l) { return l.operationException(op); },
         {{QStringLiteral("operationName"), op}}},
        {QStringLiteral("updateAvailable"),
         [](const L& l) { return l.updateAvailable(QStringLiteral("2.0 %1"), QStringLiteral("{latestVersion}")); },
         {{QStringLiteral("latestVersion"), QStringLiteral("2.0 %1")},
          {QStringLiteral("currentVersion"), QStringLiteral("{latestVersion}")}}},
        {QStringLiteral("upToDate"),
         [](const L& l) { return l.upToDate(QStringLiteral("1.0.0")); },
         {{QStringLiteral("currentVersion"), QStringLiteral("1.0.0")}}},
        {QStringLiteral("updateCheckFailed"),
         [op](const L& l) { return l.updateCheckFailed(op); },
         {{QStringLiteral("error"), op}}},
        {QStringLiteral("labelValue"),
         [](const L& l) { return l.labelValue(QStringLiteral("{value}"), kTarget); },
         {{QStringLiteral("label"), QStringLiteral("{value}")}, {QStringLiteral("value"), kTarget}}},
        {QStringLiteral("labelValueSpaced"),
         [](const L& l) { return l.labelValueSpaced(QStringLiteral("Address"), kTarget); },
         {{QStringLiteral("label"), QStringLiteral("Address")}, {QStringLiteral("value"), kTarget}}},
    };
}

} // namespace

class TestAppLocalizations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dataIsComplete_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString& lang : kLanguages)
            QTest::newRow(qPrintable(lang)) << lang;
    }

    // Every language has exactly the English keys, no empty text, and the English arguments.
    void dataIsComplete()
    {
        QFETCH(QString, language);
        const QJsonObject english = catalogueData(QStringLiteral("en"));
        const QJsonObject data = catalogueData(language);
        QCOMPARE(data.value(u"@@locale").toString(), language);
        QCOMPARE(messageKeys(data), messageKeys(english));

        for (const QString& key : messageKeys(english)) {
            const QSet<QString> args = [&] {
                QSet<QString> s;
                const QJsonObject ph = english.value(u'@' + key).toObject().value(u"placeholders").toObject();
                for (auto it = ph.begin(); it != ph.end(); ++it)
                    s << it.key();
                return s;
            }();
            // The one argument a translation may leave out: the Japanese job deletion asks without the title.
            QSet<QString> required = args;
            if (language == u"ja" && key == u"confirmDeleteThisJob")
                required.remove(QStringLiteral("jobTitle"));

            const QJsonValue value = data.value(key);
            if (value.isObject()) {
                const QJsonObject forms = value.toObject();
                const QStringList formNames = forms.keys();
                QCOMPARE(QSet<QString>(formNames.begin(), formNames.end()),
                         (QSet<QString>{QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("other")}));
                for (const QString& form : formNames) {
                    const QString text = forms.value(form).toString();
                    QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key + u'.' + form));
                    // "No files" and "1 file" may spell out their number; the other form must show it.
                    if (form == u"other")
                        QCOMPARE(placeholders(text), required);
                    else
                        QVERIFY2(args.contains(placeholders(text)), qPrintable(key + u'.' + form));
                }
            } else {
                QVERIFY2(value.isString(), qPrintable(key));
                QVERIFY2(!value.toString().trimmed().isEmpty(), qPrintable(key));
                QVERIFY2(placeholders(value.toString()) == required, qPrintable(key));
            }
        }
    }

    void compiledTextsMatchData_data() { dataIsComplete_data(); }

    // The generated classes return the data's texts, escapes and line breaks included.
    void compiledTextsMatchData()
    {
        QFETCH(QString, language);
        const QJsonObject data = catalogueData(language);
        const auto l10n = lookupAppLocalizations(QLocale(language));
        QCOMPARE(l10n->localeName(), language);
        const auto keys = appLocalizationsPlainKeys();
        // Every message without arguments has its plain accessor, and no other key has one.
        const QJsonObject english = catalogueData(QStringLiteral("en"));
        QSet<QString> plain;
        for (const QString& key : messageKeys(english))
            if (!english.value(u'@' + key).toObject().contains(u"placeholders") && english.value(key).isString())
                plain << key;
        QSet<QString> compiled;
        for (const AppLocalizationsKey& key : keys)
            compiled << key.name.toString();
        QCOMPARE(compiled, plain);
        for (const AppLocalizationsKey& key : keys)
            QCOMPARE(((*l10n).*key.text)(), data.value(key.name.toString()).toString());
    }

    void messagesInsertArgumentsOnce_data() { dataIsComplete_data(); }

    // Arguments that contain "%1" or "{name}" are shown as given, in every language, and numbers are
    // plain digits even when the default locale groups them.
    void messagesInsertArgumentsOnce()
    {
        QFETCH(QString, language);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QJsonObject data = catalogueData(language);
        const auto l10n = lookupAppLocalizations(QLocale(language));
        // The counts these calls pass take the other form of a plural message in every language.
        for (const MessageCall& m : messageCalls()) {
            const QJsonValue text = data.value(m.key);
            QCOMPARE(m.call(*l10n),
                     fill(text.isObject() ? text.toObject().value(u"other").toString() : text.toString(), m.args));
        }
        QLocale::setDefault(QLocale::c());
    }

    void pluralForms_data() { dataIsComplete_data(); }

    void pluralForms()
    {
        QFETCH(QString, language);
        const QJsonObject data = catalogueData(language);
        const auto l10n = lookupAppLocalizations(QLocale(language));
        const QJsonObject files = data.value(u"nFiles").toObject();
        const QJsonObject folders = data.value(u"nFolders").toObject();
        const QJsonObject connectionJobs = data.value(u"deleteConnectionAndJobs").toObject();
        const QJsonObject dropCopy = data.value(u"confirmDragAndDropCopyText").toObject(); // the count, then a text
        // With the rules of these eight languages, every count but 0 and 1 takes the other form.
        for (qint64 count : {qint64(0), qint64(1), qint64(2), qint64(5), qint64(21), qint64(1000), qint64(1000000)}) {
            const QString form = count == 0   ? QStringLiteral("zero")
                                 : count == 1 ? QStringLiteral("one")
                                              : QStringLiteral("other");
            const QString n = QString::number(count);
            QCOMPARE(l10n->nFiles(count), fill(files.value(form).toString(), {{QStringLiteral("fileCount"), n}}));
            QCOMPARE(l10n->nFolders(count), fill(folders.value(form).toString(), {{QStringLiteral("folderCount"), n}}));
            QCOMPARE(l10n->deleteConnectionAndJobs(count),
                     fill(connectionJobs.value(form).toString(), {{QStringLiteral("jobCount"), n}}));
            QCOMPARE(l10n->confirmDragAndDropCopyText(count, kTarget),
                     fill(dropCopy.value(form).toString(),
                          {{QStringLiteral("itemCount"), n}, {QStringLiteral("dropTarget"), kTarget}}));
        }
    }

    void generatorRefusesSpelledOutNumbersOtherCountsReach_data()
    {
        QTest::addColumn<QString>("french"); // what the plural probe answers for French
        QTest::addColumn<QString>("error");  // empty when the catalogue is accepted
        QTest::newRow("one and zero for 1 and 0 alone") << "fr one= zero=" << QString();
        // Where "one" also holds for 21 (as in Russian), "1 fichier" would show for 21 files.
        QTest::newRow("one for 21 too") << "fr one=21,31 zero="
                                        << "the one form spells out its number, but the plural rule gives that "
                                           "form to 21, 31 as well";
        QTest::newRow("zero for 10 too") << "fr one= zero=10"
                                         << "the zero form spells out its number, but the plural rule gives that "
                                            "form to 10 as well";
    }

    // The generator asks the probe which counts reach each form; a fake probe stands in for a locale whose rule
    // reaches more counts than the eight languages' rules do.
    void generatorRefusesSpelledOutNumbersOtherCountsReach()
    {
        QFETCH(QString, french);
        QFETCH(QString, error);
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QVERIFY(!python.isEmpty());
        QTemporaryDir dir;
        QFile probe(dir.filePath(QStringLiteral("probe")));
        QVERIFY(probe.open(QIODevice::WriteOnly));
        probe.write("#!/bin/sh\nfor l in \"$@\"; do\n  if [ \"$l\" = fr ]; then echo '" + french.toUtf8() +
                    "'; else echo \"$l one= zero=\"; fi\ndone\n");
        probe.close();
        probe.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString source = QStringLiteral(VANTYX_SOURCE_DIR);

        QProcess generator;
        generator.start(python,
                        {source + QStringLiteral("/cmake/generate_catalogue.py"), QStringLiteral("--l10n-dir"),
                         source + QStringLiteral("/l10n"), QStringLiteral("--out-dir"),
                         dir.filePath(QStringLiteral("out")), QStringLiteral("--plural-probe"), probe.fileName()});
        QVERIFY(generator.waitForFinished(60000));
        const QString stderrText = QString::fromUtf8(generator.readAllStandardError());
        if (error.isEmpty()) {
            QVERIFY2(generator.exitCode() == 0, qPrintable(stderrText));
            QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("out/app_localizations_fr.cpp"))));
        } else {
            QCOMPARE(generator.exitCode(), 1);
            QVERIFY2(stderrText.startsWith(u"message catalogue: app_fr.json: "), qPrintable(stderrText));
            QVERIFY2(stderrText.contains(error), qPrintable(stderrText));
            QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("out/app_localizations_fr.cpp"))));
        }
    }

    void knownTexts()
    {
        const auto en = lookupAppLocalizations(QLocale(QStringLiteral("en")));
        QCOMPARE(en->nFiles(0), QStringLiteral("No files"));
        QCOMPARE(en->nFiles(1), QStringLiteral("1 file"));
        QCOMPARE(en->nFiles(2), QStringLiteral("2 files"));
        QCOMPARE(en->nFiles(1000), QStringLiteral("1000 files"));
        QCOMPARE(en->nFolders(0), QStringLiteral("No folders"));
        QCOMPARE(en->nFolders(1), QStringLiteral("1 folder"));
        QCOMPARE(en->nFolders(5), QStringLiteral("5 folders"));
        QCOMPARE(en->newRemote(), en->newRemoteMenuBar());
        QCOMPARE(en->runInBackgroundNotice().split(QStringLiteral("\n\n")).size(), 3);
        QCOMPARE(en->stopRcloneWithApp(), QStringLiteral("Stop embedded rclone with Vantyx"));
        QCOMPARE(en->delete_(), QStringLiteral("Delete"));
        QCOMPARE(en->changeConfirmedFields(),
                 QStringLiteral("Only change the fields you\u2019re sure about; leave the rest as they are."));
        QCOMPARE(en->sureToDelete(QStringLiteral("a%1b")), QStringLiteral("Are you sure you want to delete a%1b?"));

        const auto fr = lookupAppLocalizations(QLocale(QStringLiteral("fr")));
        QCOMPARE(fr->nFiles(0), QStringLiteral("Aucun fichier"));
        QCOMPARE(fr->nFiles(1), QStringLiteral("1 fichier"));
        QCOMPARE(fr->newRemoteMenuBar(), QStringLiteral("Nouveau\nstockage"));

        const auto de = lookupAppLocalizations(QLocale(QStringLiteral("de")));
        QCOMPARE(de->newRemote(), QStringLiteral("Neues Remote"));
        QCOMPARE(de->newRemoteMenuBar(), QStringLiteral("Neues\nRemote"));
        QCOMPARE(de->copyMultipleItems(QStringLiteral("3")), QStringLiteral("3 Elemente kopieren"));
        QVERIFY(!de->advancedSettings2Subtitle().contains(u'\n'));

        const auto es = lookupAppLocalizations(QLocale(QStringLiteral("es")));
        QCOMPARE(es->newRemoteMenuBar(), QStringLiteral("Nuevo\nremoto"));

        const auto ja = lookupAppLocalizations(QLocale(QStringLiteral("ja")));
        QCOMPARE(ja->nFolders(0), QStringLiteral("フォルダーなし"));
        QCOMPARE(ja->nFolders(1), QStringLiteral("1 フォルダー"));
        QCOMPARE(ja->nFolders(5), QStringLiteral("5 フォルダー"));
        QCOMPARE(ja->confirmDeleteThisJob(QStringLiteral("A")), QStringLiteral("ジョブを削除してもよろしいですか？"));
        QCOMPARE(ja->confirmDeleteThisJob(QStringLiteral("B")), ja->confirmDeleteThisJob(QStringLiteral("A")));
        QCOMPARE(ja->confirmDragAndDropCopyText(4, QStringLiteral("x:")),
                 QStringLiteral("4 件のアイテムを x: にコピーしてもよろしいですか？"));
        QCOMPARE(ja->historyOfJobName(QStringLiteral("J")), QStringLiteral("J の履歴"));
        QCOMPARE(ja->sureToDelete(QStringLiteral("r")), QStringLiteral("r を本当に削除しますか？"));
        // The ribbon's label has the same words, broken where the ribbon may break it.
        QCOMPARE(ja->newRemoteMenuBar(), QStringLiteral("新しい\nリモート"));
        QCOMPARE(ja->newRemoteMenuBar().remove(u'\n'), ja->newRemote());
    }

    void traditionalChineseFallsBackToSimplified()
    {
        const AppLocalizationsZhTw tw;
        const AppLocalizationsZh zh;
        QCOMPARE(tw.cancel(), QStringLiteral("取消"));
        QCOMPARE(zh.cancel(), QStringLiteral("取消"));
        QCOMPARE(tw.localeName(), QStringLiteral("zh_TW"));
        QVERIFY(tw.settings() != zh.settings());
        QVERIFY(dynamic_cast<const AppLocalizationsZh*>(&tw));
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("catalogue");
        QTest::newRow("zh_TW") << "zh_TW"
                               << "zh_TW";
        QTest::newRow("zh") << "zh"
                            << "zh";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "zh";
        QTest::newRow("zh_HK") << "zh_HK"
                               << "zh";
        QTest::newRow("en_US") << "en_US"
                               << "en";
        QTest::newRow("en_GB") << "en_GB"
                               << "en";
        QTest::newRow("de_AT") << "de_AT"
                               << "de";
        QTest::newRow("de_DE") << "de_DE"
                               << "de";
        QTest::newRow("fr_CA") << "fr_CA"
                               << "fr";
        QTest::newRow("es_MX") << "es_MX"
                               << "es";
        QTest::newRow("ja_JP") << "ja_JP"
                               << "ja";
        QTest::newRow("ko_KR") << "ko_KR"
                               << "ko";
    }

    void lookup()
    {
        QFETCH(QString, locale);
        QFETCH(QString, catalogue);
        QVERIFY(AppLocalizations::isSupported(QLocale(locale)));
        QCOMPARE(lookupAppLocalizations(QLocale(locale))->localeName(), catalogue);
    }

    void unsupportedLocale()
    {
        const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
        QVERIFY(!AppLocalizations::isSupported(pt));
        try {
            lookupAppLocalizations(pt);
            QFAIL("pt_BR has no catalogue");
        } catch (const std::invalid_argument& e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(
                         QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"pt_BR\".")),
                     e.what());
        }
    }

    void supportedLocales()
    {
        QStringList names;
        for (const QLocale& l : AppLocalizations::supportedLocales())
            names << QLocale::languageToCode(l.language());
        QCOMPARE(names, (QStringList{u"de"_s, u"en"_s, u"es"_s, u"fr"_s, u"ja"_s, u"ko"_s, u"zh"_s, u"zh"_s}));
        QCOMPARE(AppLocalizations::supportedLocales().last().territory(), QLocale::Taiwan);
        for (const QLocale& l : AppLocalizations::supportedLocales())
            QVERIFY(AppLocalizations::isSupported(l));
    }

    void pluralRule_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<PluralForm>("form");
        // French puts 0 among "one"; 0 still reads as none.
        QTest::newRow("fr 0") << "fr" << qint64(0) << PluralForm::Zero;
        QTest::newRow("fr 1") << "fr" << qint64(1) << PluralForm::One;
        QTest::newRow("fr 2") << "fr" << qint64(2) << PluralForm::Other;
        QTest::newRow("fr 1000000 (many)") << "fr" << qint64(1000000) << PluralForm::Other;
        QTest::newRow("en 2") << "en" << qint64(2) << PluralForm::Other;
        QTest::newRow("ja 1") << "ja" << qint64(1) << PluralForm::One;
        // Locales whose rule gives "one" or "zero" to other counts: the rule is really consulted.
        QTest::newRow("ru 21 (one)") << "ru" << qint64(21) << PluralForm::One;
        QTest::newRow("lv 10 (zero)") << "lv" << qint64(10) << PluralForm::Zero;
        QTest::newRow("ar 2 (two)") << "ar" << qint64(2) << PluralForm::Other;
        QTest::newRow("no rule of its own") << "xx" << qint64(21) << PluralForm::Other;
    }

    void pluralRule()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, count);
        QFETCH(PluralForm, form);
        QCOMPARE(PluralRule(locale).formFor(count), form);
    }
};

VANTYX_TEST_MAIN(TestAppLocalizations)
#include "tst_app_localizations.moc"
