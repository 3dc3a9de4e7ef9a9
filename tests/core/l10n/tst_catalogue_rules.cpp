// The writing rules every text of every catalogue keeps: French spacing and apostrophes, full-width
// punctuation beside Japanese and Chinese characters, typographic quotes in German and Spanish, the
// formal question in Korean, one word per concept in each language, plural forms instead of "(s)", an
// alert's title that says something else than its text, and "…" for an ellipsis. Texts the program
// shows together are read as a person reads them: one colon in a line built of several texts, lower
// case after the comma that joins a status line, a tab's name cited as the tab says it, a remote's root
// ("docs:") in quotes inside a sentence. Each rule is shown to catch a planted text, so a rule that
// stopped matching fails here too.

#include "test_env.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

// Loads each language's JSON catalogue into a flat map of texts, gathers every broken rule as a
// readable line, and fails once at the end if there are any. textFaults() judges one text alone,
// while titleFaults() and joinedFaults() need the whole map, because they compare texts with each
// other and, for cited names, with the English catalogue. alertPairs() supplies the title and text
// pairs by scanning the C++ sources, so the tests need the source tree under VANTYX_SOURCE_DIR at
// run time. The remaining slots run the same functions on planted texts, so a rule and its planted
// row change together.
const QStringList kLanguages = {u"de"_qs, u"en"_qs, u"es"_qs, u"fr"_qs, u"ja"_qs, u"ko"_qs, u"zh"_qs, u"zh_TW"_qs};

// One term per concept (source, destination, job, dry run, history, remote, mount, select): the word each
// language chose, and the other words for the same thing that must not come back. Matched without
// regard to case.
struct GlossaryEntry {
    // Also the label of the fault message ("glossary: job is ..."), which the planted rows match
    // by its beginning, so rewording a meaning can break a row.
    QString meaning; // in English
    // Shown in the fault message as the word to use. It is not searched for: a text that avoids
    // both this word and the rejected ones passes.
    QString chosen;
    // Each is compiled in textFaults() without regard to case and with Unicode word classes, so
    // regex characters in a plain word would need escaping.
    QStringList rejected; // regular expressions
};

// Keyed by the codes of kLanguages. English has no entry, so looking it up gives an empty list and
// no glossary fault.
QHash<QString, QList<GlossaryEntry>> glossary()
{
    // Patterns in Latin script carry \b where the word may also occur inside a sound one:
    // "\bL[aä]uf(e|es|s)?\b" catches "Lauf" and "Läufe" but leaves "Probelauf", "Verlauf" and
    // "läuft" alone. Japanese and Chinese are written without spaces, so their patterns match
    // anywhere in a run of characters. A new one must therefore not be a substring of a chosen
    // word: "試行" works because "試執行" has a character in between.
    return {
        {u"de"_qs,
         {{u"source"_qs, u"Quelle"_qs, {u"Ursprung"_qs, u"Quellort"_qs}},
          {u"destination"_qs, u"Ziel"_qs, {u"Zielort"_qs, u"Bestimmungsort"_qs}},
          {u"job"_qs, u"Auftrag"_qs, {u"\\bJobs?\\b"_qs}},
          {u"dry run"_qs, u"Probelauf"_qs, {u"Testlauf"_qs, u"Trockenlauf"_qs, u"Simulation"_qs}},
          {u"history"_qs, u"Verlauf"_qs, {u"Historie"_qs, u"Chronik"_qs}},
          {u"remote"_qs, u"Remote"_qs, {u"Fernspeicher"_qs}},
          {u"mount"_qs, u"Einhängen, Einhängung"_qs, {u"\\bMounts?\\b"_qs, u"Mount-"_qs}},
          {u"select"_qs, u"Auswählen"_qs, {u"selektieren"_qs}},
          {u"run of a job"_qs, u"Ausführung"_qs, {u"\\bL[aä]uf(e|es|s)?\\b"_qs}}}},
        {u"es"_qs,
         {{u"source"_qs, u"origen"_qs, {u"\\bfuentes?\\b"_qs}},
          {u"destination"_qs, u"destino"_qs, {u"\\bobjetivo"_qs}},
          {u"job"_qs, u"tarea"_qs, {u"\\btrabajos?\\b"_qs}},
          {u"dry run"_qs, u"simulación"_qs, {u"ejecución de prueba"_qs, u"prueba en seco"_qs}},
          {u"history"_qs, u"historial"_qs, {u"\\bhistoria\\b"_qs}},
          {u"remote"_qs, u"remoto"_qs, {u"almacenamiento remoto"_qs}},
          {u"mount"_qs, u"montar, montaje"_qs, {u"\\banclaje"_qs}},
          {u"select"_qs, u"seleccionar"_qs, {u"\\bescoger"_qs}}}},
        {u"fr"_qs,
         {{u"source"_qs, u"source"_qs, {u"\\borigine\\b"_qs}},
          {u"destination"_qs, u"destination"_qs, {u"\\bdestinataire"_qs}},
          {u"job"_qs, u"tâche"_qs, {u"\\btravail\\b"_qs, u"\\btravaux\\b"_qs, u"\\bjobs?\\b"_qs}},
          {u"dry run"_qs, u"simulation"_qs, {u"à blanc"_qs, u"\\bessai\\b"_qs}},
          {u"history"_qs, u"historique"_qs, {u"\\bhistoire\\b"_qs}},
          {u"remote"_qs, u"stockage distant"_qs, {u"\\bremotes?\\b"_qs}},
          {u"mount"_qs, u"montage, monter"_qs, {u"\\bmontures?\\b"_qs}},
          {u"select"_qs, u"sélectionner"_qs, {u"\\bsélecter"_qs}}}},
        {u"ja"_qs,
         {{u"source"_qs, u"転送元"_qs, {u"ソース"_qs, u"送信元"_qs}},
          {u"destination"_qs, u"転送先"_qs, {u"宛先"_qs, u"送信先"_qs}},
          {u"job"_qs, u"ジョブ"_qs, {u"仕事"_qs}},
          {u"dry run"_qs, u"ドライラン"_qs, {u"テスト実行"_qs, u"試験実行"_qs}},
          {u"history"_qs, u"履歴"_qs, {u"ヒストリー"_qs}},
          {u"remote"_qs, u"リモート"_qs, {u"遠隔"_qs}},
          {u"mount"_qs, u"マウント"_qs, {u"取り付け"_qs}},
          {u"select"_qs, u"選択"_qs, {u"セレクト"_qs}},
          {u"request"_qs, u"リクエスト"_qs, {u"要求"_qs}},
          {u"a count of files or folders"_qs,
           u"1 ファイル、1 フォルダー"_qs,
           {u"個のファイル"_qs, u"個のフォルダー"_qs}}}},
        {u"ko"_qs,
         {{u"source"_qs, u"소스"_qs, {u"원본"_qs}},
          {u"destination"_qs, u"대상"_qs, {u"목적지"_qs}},
          {u"job"_qs, u"작업"_qs, {u"\\b잡\\b"_qs}},
          {u"dry run"_qs, u"시험 실행"_qs, {u"테스트 실행"_qs, u"모의 실행"_qs}},
          {u"history"_qs, u"기록"_qs, {u"히스토리"_qs, u"이력"_qs}},
          {u"remote"_qs, u"리모트"_qs, {u"원격 저장소"_qs}},
          {u"mount"_qs, u"마운트"_qs, {u"탑재"_qs}},
          {u"select"_qs, u"선택"_qs, {u"고르"_qs, u"골라"_qs}}}},
        {u"zh"_qs,
         {{u"source"_qs, u"源"_qs, {u"来源"_qs}},
          {u"destination"_qs, u"目标"_qs, {u"目的地"_qs}},
          {u"job"_qs, u"任务"_qs, {u"作业"_qs}},
          {u"dry run"_qs, u"试运行"_qs, {u"模拟运行"_qs, u"演练"_qs}},
          {u"history"_qs, u"历史记录"_qs, {u"历史纪录"_qs}},
          {u"remote"_qs, u"远程存储"_qs, {u"远端"_qs}},
          {u"mount"_qs, u"挂载"_qs, {u"装载"_qs}},
          {u"select"_qs, u"选择"_qs, {u"选取"_qs}},
          {u"account"_qs, u"账户"_qs, {u"帐户"_qs, u"帐号"_qs}},
          {u"duplicate a job"_qs, u"创建任务副本"_qs, {u"复制任务"_qs}}}},
        {u"zh_TW"_qs,
         {{u"source"_qs, u"來源"_qs, {u"源頭"_qs}},
          {u"destination"_qs, u"目標"_qs, {u"目的地"_qs}},
          {u"job"_qs, u"工作"_qs, {u"任務"_qs}},
          {u"dry run"_qs, u"試執行"_qs, {u"模擬執行"_qs, u"試運行"_qs, u"試行"_qs}},
          {u"history"_qs, u"歷史紀錄"_qs, {u"歷史記錄"_qs}},
          {u"remote"_qs, u"遠端"_qs, {u"遠程"_qs}},
          {u"mount"_qs, u"掛載"_qs, {u"裝載"_qs}},
          {u"select"_qs, u"選取"_qs, {u"選擇"_qs}},
          {u"account"_qs, u"帳號"_qs, {u"帳戶"_qs}},
          {u"duplicate a job"_qs, u"製作工作複本"_qs, {u"複製工作"_qs}}}},
    };
}

// English the program's definition quotes word for word, "(s)" and "..." included.
const QSet<QString> kQuotedEnglish = {
    u"confirmDragAndDropCopyText"_qs, u"confirmDragAndDropMoveText"_qs, u"copyMultipleItems"_qs,
    u"cutMultipleItems"_qs,           u"deleteMultipleItems"_qs,        u"pasteMultipleItems"_qs,
    u"deleteItemsTitle"_qs,           u"deleteItemsQuestion"_qs,        u"connecting"_qs,
    u"runningSyncJobPleaseWait"_qs,   u"searchByNameOrDescription"_qs,
};

// Decides whether half-width punctuation next to this character is a fault. Spaces and Latin
// letters must give false, or a remote such as "gdrive:" would be reported.
bool isCjk(QChar c)
{
    // One UTF-16 unit at a time: ideographs outside the basic plane arrive as surrogates, which
    // lie in none of the ranges below.
    const char16_t u = c.unicode();
    // Kana and CJK punctuation, three blocks of ideographs, then full-width forms. Punctuation
    // counts on purpose: in "です。 (60.00" the nearest character before the bracket is "。" (U+3002),
    // and that is enough to report it. Hangul syllables start at U+AC00 and are outside, as Korean
    // keeps half-width punctuation.
    return (u >= 0x3000 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) ||
           (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

// The no-break space and the narrow no-break space. A plain space is not accepted, since a line
// could wrap there and leave the mark alone on the next line.
bool isFrenchSpace(QChar c)
{
    return c == QChar(0x00A0) || c == QChar(0x202F);
}

// The nearest character that is not a plain space, `step` -1 looking back and +1 ahead.
QChar nearestInk(const QString& text, qsizetype at, int step)
{
    // Starts beside `at`, so the character at `at` is not looked at. Only U+0020 is skipped; a
    // no-break space counts as ink.
    for (qsizetype i = at + step; i >= 0 && i < text.size(); i += step)
        if (text[i] != u' ')
            return text[i];
    // Ran off either end: the null character is outside every range of isCjk(), so the edge of a
    // text does not count as a CJK neighbour.
    return {};
}

// Up to 24 characters around the fault, with line breaks flattened so that each fault stays on one
// output line.
QString excerpt(const QString& text, qsizetype at)
{
    // Clamped because a fault may sit near the start: at 5 the window begins at 0, at 30 it begins
    // at 18.
    const qsizetype from = std::max<qsizetype>(0, at - 12);
    return u"\""_qs + text.mid(from, 24).replace(u'\n', u' ') + u"\""_qs;
}

// Each fault of one text in a language, as "rule: where".
QStringList textFaults(const QString& lang, const QString& text)
{
    // Rules add to this list independently, so one text can break several. The character loops
    // report each occurrence, while the regex rules and the "..." rule report just the first
    // match.
    QStringList faults;
    // Placeholders are filled in by the program: their names are neither French nor Chinese.
    static const QRegularExpression placeholder(u"\\{[A-Za-z_][A-Za-z0-9_]*\\}"_qs);
    // Nor are Qt's file filters ("Text (*.txt);;All (*)"), which Qt reads, not people.
    static const QRegularExpression filter(u"\\(\\*[^)]*\\)(;;)?"_qs);
    // The rules run on a copy, so positions and excerpts refer to the text after replacement:
    // "{path}" shows as "X" in a message.
    QString t = text;
    // A letter stands in for what is removed, so that the neighbours keep something to be judged
    // against. The filter pattern takes the ";;" along: "Fichiers texte (*.txt);;Tous" becomes
    // "Fichiers texte FTous", where no semicolon is left for the French rule to report.
    t.replace(placeholder, u"X"_qs).replace(filter, u"F"_qs);

    // One pass with an else-if chain, so a character yields at most one fault.
    if (lang == u"fr") {
        // Indexing by position gives each mark its neighbours: the character before for closing
        // marks, the one after for «.
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t[i];
            // Null at the start of the text; the tests below guard i > 0 where that would matter.
            const QChar before = i > 0 ? t[i - 1] : QChar();
            // Looser than the rule for the other marks: only a plain space is a fault, and a colon
            // right after a letter passes, because a remote's root such as "gdrive:" is written
            // that way.
            if (c == u':' && before == u' ')
                faults << u"French space before a colon: "_qs + excerpt(t, i);
            else if ((c == u';' || c == u'?' || c == u'!' || c == u'»') && i > 0 && !isFrenchSpace(before) &&
                     before != c)
                faults << u"French space before %1: "_qs.arg(c) + excerpt(t, i);
            else if (c == u'«' && (i + 1 >= t.size() || !isFrenchSpace(t[i + 1])))
                faults << u"French space after «: "_qs + excerpt(t, i);
            else if (c == u'\'')
                faults << u"French apostrophe ' for ’: "_qs + excerpt(t, i);
        }
    }

    // Korean is left out on purpose: "실패: {error}" is correct there.
    if (lang == u"ja" || lang == u"zh" || lang == u"zh_TW") {
        // A mark is judged by its nearest non-space neighbour on each side, and one CJK neighbour
        // is enough. In "gdrive: Path1" both neighbours are Latin, so the colon passes; in
        // "無法載入:{path}" the one before is CJK, so it is reported although "X" follows.
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t[i];
            // A character quoted to be typed as it is (「;」, “;”) is not the text's own punctuation.
            const bool quoted = i > 0 && i + 1 < t.size() && QStringView(u"「“『").contains(t[i - 1]) &&
                                QStringView(u"」”』").contains(t[i + 1]);
            // Only these four marks are checked; a half-width comma, full stop or question mark is
            // not reported.
            if ((c == u':' || c == u'(' || c == u')' || c == u';') && !quoted &&
                (isCjk(nearestInk(t, i, -1)) || isCjk(nearestInk(t, i, +1))))
                faults << u"half-width %1 beside CJK text: "_qs.arg(c) + excerpt(t, i);
        }
    }

    // Any straight quote counts, including an apostrophe inside a word. The message names the
    // quotes of the language at hand.
    if (lang == u"de" || lang == u"es") {
        // Typed quotes read as code; a text quotes with „…“ (German) or «…» (Spanish).
        for (qsizetype i = 0; i < t.size(); ++i)
            if (t[i] == u'"' || t[i] == u'\'')
                faults << u"straight quote %1 for %2: "_qs.arg(t[i], lang == u"de" ? u"„…“"_qs : u"«…»"_qs) +
                              excerpt(t, i);
    }

    if (lang == u"ko") {
        // Every question of the program asks in the formal register (하시겠습니까?).
        static const QRegularExpression casual(u"\\S*까요\\?"_qs, QRegularExpression::UseUnicodePropertiesOption);
        // The leading \S* only widens the match to the whole word, so that the message shows
        // "실행할까요?" and not just its ending. The formal "실행하시겠습니까?" has no 요 before the question
        // mark and passes.
        if (const QRegularExpressionMatch m = casual.match(t); m.hasMatch())
            faults << u"Korean question \"%1\" not in the formal 습니까 form"_qs.arg(m.captured());
    }

    // value() returns its own list, so the loop stays valid although the hash that glossary()
    // built is gone after this line.
    for (const GlossaryEntry& entry : glossary().value(lang)) {
        for (const QString& word : entry.rejected) {
            // The Unicode option makes \b and \w treat accented letters, Hangul and kana as
            // letters. Without it "\b잡\b" could not match a Hangul word standing alone, since
            // neither side would count as a word boundary.
            const QRegularExpression re(word, QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::UseUnicodePropertiesOption);
            // Only the first hit of each pattern is reported. The message quotes the matched words
            // as they stand in the text, not the pattern.
            if (const QRegularExpressionMatch m = re.match(t); m.hasMatch())
                faults << u"glossary: %1 is \"%2\", not \"%3\""_qs.arg(entry.meaning, entry.chosen, m.captured());
        }
    }

    // The bracket must follow a letter or digit directly, so "élément(s)" and "Datei(en)" are
    // caught while a bracket after a space is left alone. The endings listed cover the languages
    // together, and the rule runs for each of them.
    static const QRegularExpression guessedPlural(u"\\w\\((?:s|e|en|es|n|x)\\)"_qs,
                                                  QRegularExpression::UseUnicodePropertiesOption);
    if (const QRegularExpressionMatch m = guessedPlural.match(t); m.hasMatch())
        faults << u"plural written as \"%1\" instead of plural forms"_qs.arg(m.captured());

    // Runs for every language; three dots meant literally would be reported too. For English,
    // kQuotedEnglish exempts whole keys before this function is called.
    if (const qsizetype at = t.indexOf(u"..."_qs); at >= 0)
        faults << u"\"...\" for \"…\": "_qs + excerpt(t, at);
    return faults;
}

// The texts of one language: "key" for a plain message, "key.one" and so on for each plural form.
QMap<QString, QString> catalogue(const QString& lang)
{
    // The code goes into the file name unchanged, so "zh_TW" reads app_zh_TW.json.
    QFile file(QStringLiteral(VANTYX_SOURCE_DIR "/l10n/app_%1.json").arg(lang));
    // An unreadable file gives an empty map, and so does malformed JSON, whose document has an
    // empty object. Callers have to check the size, or a catalogue that was not read would pass
    // every rule.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject data = QJsonDocument::fromJson(file.readAll()).object();
    QMap<QString, QString> texts;
    for (auto it = data.begin(); it != data.end(); ++it) {
        // Entries starting with "@" are not texts, so no rule may judge them.
        if (it.key().startsWith(u'@'))
            continue;
        if (it->isString()) {
            texts.insert(it.key(), it->toString());
            continue;
        }
        // A value that is not a string is taken as an object of plural forms, so "nFolders" with a
        // form "zero" is stored as "nFolders.zero". A value that is neither becomes an empty
        // object and adds nothing.
        const QJsonObject forms = it->toObject();
        for (auto form = forms.begin(); form != forms.end(); ++form)
            texts.insert(it.key() + u'.' + form.key(), form->toString());
    }
    return texts;
}

// The inverse of the naming in catalogue(): "nFolders.zero" gives "nFolders", and a plain key
// comes back whole. It relies on keys having no dot of their own.
QString keyOf(const QString& entry)
{
    return entry.section(u'.', 0, 0);
}

// The title and text keys of every alert: the program's own alert calls ("showAlertDialog(context,
// l.title(), l.text(...), ...)", "ok ? l.done() : ..." as the text), and the pairs named alike
// ("deleteItemsTitle" and "deleteItemsQuestion").
QList<std::pair<QString, QString>> alertPairs(const QStringList& keys)
{
    // Filled from two sources, calls first and names second, and not deduplicated: a pair found
    // both ways is in the list twice.
    QList<std::pair<QString, QString>> pairs;
    // For "showAlertDialog(context, l.title(), l.text(" the first part eats "context,", the lazy
    // run eats "l", and the groups capture "title" and "text". showMessageDialog() is matched with
    // the title as its first argument. The title must be a call without arguments, while the text
    // only needs its opening bracket, so its arguments do not matter. In "ok ? l.done() : ..."
    // only the first branch is captured.
    static const QRegularExpression call(
        u"(?:showAlertDialog\\(\\s*[^,;]*,|showMessageDialog\\()\\s*[\\w:()]*?\\.(\\w+)\\(\\)\\s*,\\s*"
        u"(?:withRcloneReason\\()?(?:\\w+\\s*\\?\\s*)?[\\w:()]*?\\.(\\w+)\\("_qs);
    QDirIterator files(QStringLiteral(VANTYX_SOURCE_DIR "/src"), {u"*.cpp"_qs}, QDir::Files,
                       QDirIterator::Subdirectories);
    // Headers are not scanned, only .cpp files at any depth.
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Read whole rather than line by line, because the \s* in the pattern lets a call run over
        // several lines.
        const QString source = QString::fromUtf8(file.readAll());
        // The pattern also fits calls on objects that have nothing to do with the catalogue;
        // requiring both names to be known keys drops those.
        for (const QRegularExpressionMatch& m : call.globalMatch(source))
            if (keys.contains(m.captured(1)) && keys.contains(m.captured(2)))
                pairs.append({m.captured(1), m.captured(2)});
    }
    for (const QString& key : keys) {
        if (!key.endsWith(u"Title"))
            continue;
        // 5 is the length of "Title": "deleteItemsTitle" gives "deleteItems", and adding
        // "Question" finds "deleteItemsQuestion". Each ending that exists as a key makes a pair,
        // so one title can have several.
        const QString base = key.chopped(5);
        for (const char* text : {"Question", "Text", "Message", "Description", ""})
            if (const QString body = base + QLatin1String(text); body != base && keys.contains(body))
                pairs.append({key, body});
    }
    return pairs;
}

// The faults of alert titles that repeat their text, form by form.
QStringList titleFaults(const QMap<QString, QString>& texts, const QList<std::pair<QString, QString>>& pairs)
{
    QStringList faults;
    // Pairs hold bare keys while the map holds one entry per plural form, so the inner loop visits
    // each form of the title.
    for (const auto& [title, body] : pairs) {
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (keyOf(it.key()) != title)
                continue;
            // Keeps the dot, ".one" for "jobStarted.one", and is empty for a plain title.
            const QString form = it.key().mid(title.size());
            // Compares like with like: the text's own form if it has one, otherwise its plain
            // message. "jobStarted.one" looks for "jobStartedMessage.one" and falls back to
            // "jobStartedMessage".
            const QString bodyText = texts.value(body + form, texts.value(body));
            if (it.value() == bodyText)
                faults << u"%1: the alert's title is its text %2: \"%3\""_qs.arg(it.key(), body, it.value());
        }
    }
    return faults;
}

// Texts the program shows side by side on one line, in their order: the comparison's finder row
// (its label, the Size and Count buttons, then this colon before the arrows).
const QList<QStringList> kOneLine = {{u"findTheFolder"_qs, u"findModeColon"_qs}};

// Texts the program joins after a comma (a folder's status line: "3 files, 1 folder, Total file size:
// 57.2 MB"), in the languages that write them in lower case there.
const QStringList kAfterComma = {u"nFolders"_qs, u"totalFileSize"_qs};
// German is absent because its nouns take a capital wherever they stand. Languages not listed here
// skip the rule entirely.
const QStringList kLowerAfterComma = {u"es"_qs, u"fr"_qs};

// A text that names what another key's text says on screen (a tab), wherever its English names it.
const QList<std::pair<QString, QString>> kCites = {{u"moreJobsFailed"_qs, u"completed"_qs}};

// Placeholders that a remote's root can fill ("docs:"): inside a sentence its colon reads as the
// sentence's own, so in a translation it sits in quotation marks.
const QList<std::pair<QString, QString>> kRootLocations = {{u"sourceAndDestinationOverlap"_qs, u"{location}"_qs}};

// The faults of texts read together, in the catalogue `texts` of `lang` (English `english` says which
// forms cite another text).
QStringList joinedFaults(const QString& lang, const QMap<QString, QString>& texts,
                         const QMap<QString, QString>& english)
{
    // The catalogue is passed in rather than read here, so that textsReadTogether() can hand over
    // a map with planted texts.
    QStringList faults;
    for (const QStringList& keys : kOneLine) {
        QStringList parts;
        // Order follows the list in kOneLine, which has to match the order on screen for the
        // sentence rule below to make sense. A key the catalogue lacks joins as an empty text.
        for (const QString& key : keys)
            parts << texts.value(key);
        const QString line = parts.join(u' ');
        // Half-width and full-width colons are added together, since a line can mix them: a label
        // ending in "：" followed by a findModeColon of ":" makes two.
        if (line.count(u':') + line.count(u'：') > 1)
            faults << u"%1: two colons in one line: \"%2\""_qs.arg(keys.join(u'+'), line);
        // "。" needs a character after it and "." a space, so a stop at the very end of the line is
        // allowed.
        static const QRegularExpression stop(u"。.|\\. "_qs);
        if (line.contains(stop))
            faults << u"%1: a sentence ends inside one line: \"%2\""_qs.arg(keys.join(u'+'), line);
    }
    if (kLowerAfterComma.contains(lang)) {
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (!kAfterComma.contains(keyOf(it.key())))
                continue;
            // A placeholder's name is not the text's first word.
            static const QRegularExpression placeholder(u"\\{\\w+\\}"_qs);
            // Otherwise "{count} Dossiers" would be judged by the "c" of "count" and its capital
            // would pass.
            const QString text = QString(it.value()).remove(placeholder);
            // Digits, spaces and signs are passed over. A text without a letter has nothing to
            // judge and passes.
            const auto first = std::find_if(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
            if (first != text.end() && first->isUpper())
                faults << u"%1: capital after the comma that joins it: \"%2\""_qs.arg(it.key(), it.value());
        }
    }
    for (const auto& [key, cited] : kCites) {
        const QString name = texts.value(cited);
        // The name is matched literally, with regard to case, and must not touch another letter: a
        // tab called "Terminé" is not found inside "Terminées". \p{L} is used so that accented
        // letters count as letters.
        const QRegularExpression named(u"(?<!\\p{L})"_qs + QRegularExpression::escape(name) + u"(?!\\p{L})"_qs,
                                       QRegularExpression::UseUnicodePropertiesOption);
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            // Each form is checked only if the same English form contains the English tab name. A
            // plural form that English does not have reads as empty there and is skipped.
            if (keyOf(it.key()) != key || !english.value(it.key()).contains(english.value(cited)))
                continue;
            if (!it.value().contains(named))
                faults << u"%1: names the %2 tab otherwise than \"%3\": \"%4\""_qs.arg(it.key(), cited, name,
                                                                                       it.value());
        }
    }
    // English is exempt from the quotation rule, so its own text may show the location bare.
    if (lang != u"en") {
        for (const auto& [key, placeholder] : kRootLocations) {
            const QString text = texts.value(key);
            // Only the first occurrence is examined, and a text without the placeholder passes.
            const qsizetype at = text.indexOf(placeholder);
            if (at < 0)
                continue;
            const auto inkAround = [&](qsizetype i, int step) {
                while (i >= 0 && i < text.size() && isFrenchSpace(text[i]))
                    i += step;
                // Past either end the result is the null character, which is in neither set of
                // quotes, so a placeholder at the edge of a text is reported.
                return i >= 0 && i < text.size() ? text[i] : QChar();
            };
            const QChar before = inkAround(at - 1, -1);
            const QChar after = inkAround(at + placeholder.size(), +1);
            // “ is in both sets because it closes a German „…“ and opens a Chinese “…”. The sets
            // are shared by the languages, so this checks that quotes are there, not that they are
            // the right kind.
            if (!QStringView(u"„“«「\"‘").contains(before) || !QStringView(u"“”»」\"’").contains(after))
                faults << u"%1: %2 outside quotation marks: \"%3\""_qs.arg(key, placeholder, text.left(60));
        }
    }
    return faults;
}

} // namespace

// Two kinds of slot: the first judges the real catalogues, the others prove that the rules work. A
// new rule in textFaults() or joinedFaults() needs a broken row and, where it could catch too
// much, a sound one.
class CatalogueRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyTextKeepsItsLanguagesRules_data()
    {
        QTest::addColumn<QString>("lang");
        // One row per language, so a failing catalogue does not keep the others from being
        // checked.
        for (const QString& lang : kLanguages)
            QTest::newRow(qPrintable(lang)) << lang;
    }
    void everyTextKeepsItsLanguagesRules()
    {
        QFETCH(QString, lang);
        const QMap<QString, QString> texts = catalogue(lang);
        // Guards against passing on nothing: catalogue() returns an empty map when the file cannot
        // be read or parsed.
        QVERIFY2(texts.size() > 400, qPrintable(u"app_%1.json not read"_qs.arg(lang)));
        QStringList faults;
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            const QString key = keyOf(it.key());
            // Exempts the quoted English from the single-text rules only; the title and joined
            // rules below still see these keys.
            if (lang == u"en" && kQuotedEnglish.contains(key))
                continue;
            for (const QString& fault : textFaults(lang, it.value()))
                faults << it.key() + u": "_qs + fault;
        }
        QStringList keys;
        // alertPairs() compares with names as they stand in C++ calls, which have no plural form,
        // so "jobStarted.one" must go in as "jobStarted".
        for (const QString& entry : texts.keys())
            keys << keyOf(entry);
        faults << titleFaults(texts, alertPairs(keys));
        // English is read again for each language, as its texts decide which forms must cite a
        // tab.
        faults << joinedFaults(lang, texts, catalogue(u"en"_qs));
        // One line each: a failure message alone is cut short.
        for (const QString& fault : faults)
            qWarning("%s", qPrintable(fault));
        // Checked after all rules have run, so one run lists everything there is to correct.
        QVERIFY2(faults.isEmpty(), qPrintable(u"app_%1.json: %2 faults"_qs.arg(lang).arg(faults.size())));
    }

    // Every rule catches a text that breaks it, and lets the sound forms beside it pass.
    void eachRuleCatchesABrokenText_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rule"); // the start of the fault expected, empty for a sound text

        QTest::newRow("fr plain space before :")
            << u"fr"_qs << u"Fichier introuvable : {path}"_qs << u"French space before a colon"_qs;
        QTest::newRow("fr plain space before ?") << u"fr"_qs << u"Supprimer {item} ?"_qs << u"French space before ?"_qs;
        QTest::newRow("fr no space before !") << u"fr"_qs << u"Terminé!"_qs << u"French space before !"_qs;
        QTest::newRow("fr plain space before ;")
            << u"fr"_qs << u"Remplacer ; fusionner"_qs << u"French space before ;"_qs;
        QTest::newRow("fr plain spaces in « »") << u"fr"_qs << u"La racine « {path} »"_qs << u"French space after «"_qs;
        QTest::newRow("fr plain space before »")
            << u"fr"_qs << u"La racine «\u00A0{path} »"_qs << u"French space before »"_qs;
        QTest::newRow("fr straight apostrophe")
            << u"fr"_qs << u"La connexion n'a pas été supprimée"_qs << u"French apostrophe"_qs;
        // Each mark in its sound form: no-break spaces before the colon, inside the quotes and
        // before the question mark, and a remote whose colon follows a letter.
        QTest::newRow("fr sound") << u"fr"_qs
                                  << u"La connexion n’a pas été supprimée\u00A0: «\u00A0{path}\u00A0»\u202F? gdrive:"_qs
                                  << QString();
        QTest::newRow("ja half-width colon")
            << u"ja"_qs << u"コピーされませんでした: {error}"_qs << u"half-width : beside CJK"_qs;
        QTest::newRow("ja half-width parentheses")
            << u"ja"_qs << u"ナノ秒です。 (60.00 分)"_qs << u"half-width ( beside CJK"_qs;
        QTest::newRow("zh half-width semicolon") << u"zh"_qs << u"用;分隔"_qs << u"half-width ; beside CJK"_qs;
        QTest::newRow("zh_TW half-width colon")
            << u"zh_TW"_qs << u"無法載入:{path}"_qs << u"half-width : beside CJK"_qs;
        // Both filters shrink to "F", the colon of "gdrive:" has Latin on both sides, and the ";"
        // between 「 and 」 counts as quoted, so nothing is reported.
        QTest::newRow("ja sound, with file filters, a remote and a quoted ;")
            << u"ja"_qs << u"ログ (*.log *.txt);;すべて (*)：gdrive: Path1（転送元）を「;」で区切る"_qs << QString();
        QTest::newRow("fr file filters") << u"fr"_qs << u"Fichiers texte (*.txt);;Tous les fichiers (*)"_qs
                                         << QString();
        QTest::newRow("ko keeps half-width punctuation") << u"ko"_qs << u"실패: {error} (60.00분)"_qs << QString();
        QTest::newRow("es glossary: trabajo for tarea")
            << u"es"_qs << u"Los trabajos guardados no están disponibles"_qs << u"glossary: job"_qs;
        QTest::newRow("ja glossary: ソース/宛先 for 転送元/転送先")
            << u"ja"_qs << u"ソースフォルダーを選んでください"_qs << u"glossary: source"_qs;
        QTest::newRow("ja glossary: 宛先") << u"ja"_qs << u"宛先フォルダー"_qs << u"glossary: destination"_qs;
        QTest::newRow("ko glossary: 원본") << u"ko"_qs << u"원본 폴더"_qs << u"glossary: source"_qs;
        QTest::newRow("ko glossary: 고르세요") << u"ko"_qs << u"폴더를 고르세요"_qs << u"glossary: select"_qs;
        QTest::newRow("zh_TW glossary: 目的地") << u"zh_TW"_qs << u"目的地資料夾"_qs << u"glossary: destination"_qs;
        QTest::newRow("zh_TW glossary: 歷史記錄") << u"zh_TW"_qs << u"工作及其歷史記錄"_qs << u"glossary: history"_qs;
        QTest::newRow("zh glossary: 历史纪录") << u"zh"_qs << u"历史纪录"_qs << u"glossary: history"_qs;
        QTest::newRow("de glossary: Mount") << u"de"_qs << u"Aktive Mounts"_qs << u"glossary: mount"_qs;
        QTest::newRow("fr glossary: travail") << u"fr"_qs << u"Le travail a échoué"_qs << u"glossary: job"_qs;
        QTest::newRow("de sound glossary")
            << u"de"_qs << u"Aktive Einhängungen; Probelauf des Auftrags"_qs << QString();
        QTest::newRow("de Element(e)") << u"de"_qs << u"{count} Element(e) löschen?"_qs << u"plural written"_qs;
        QTest::newRow("es elemento(s)") << u"es"_qs << u"¿Eliminar {count} elemento(s)?"_qs << u"plural written"_qs;
        QTest::newRow("fr élément(s)") << u"fr"_qs << u"Supprimer {count} élément(s)\u00A0?"_qs << u"plural written"_qs;
        QTest::newRow("en item(s)") << u"en"_qs << u"{itemCount} item(s) already exist"_qs << u"plural written"_qs;
        QTest::newRow("de Dateien (en)") << u"de"_qs << u"{count} Datei(en)"_qs << u"plural written"_qs;
        QTest::newRow("de straight quotes")
            << u"de"_qs << u"Globale Flags werden durch ';' getrennt"_qs << u"straight quote '"_qs;
        QTest::newRow("es straight double quotes")
            << u"es"_qs << u"La carpeta \"{path}\" no existe"_qs << u"straight quote \""_qs;
        // German text with Spanish quotes in it: the rule is against straight quotes only and does
        // not ask which typographic pair is used.
        QTest::newRow("de and es quotes") << u"de"_qs << u"Quelle und Ziel („{location}“), «;»"_qs << QString();
        QTest::newRow("ko 할까요 question")
            << u"ko"_qs << u"잠금 파일을 제거하고 작업을 실행할까요?"_qs << u"Korean question"_qs;
        QTest::newRow("ko formal question") << u"ko"_qs << u"작업을 실행하시겠습니까?"_qs << QString();
        QTest::newRow("de glossary: Lauf")
            << u"de"_qs << u"Der Lauf von Auftrag {jobId} endete"_qs << u"glossary: run of a job"_qs;
        QTest::newRow("de Probelauf and Verlauf") << u"de"_qs << u"Probelauf; Verlauf der Ausführung"_qs << QString();
        QTest::newRow("ja glossary: 要求") << u"ja"_qs << u"要求は取り消されました"_qs << u"glossary: request"_qs;
        QTest::newRow("ja glossary: 個のファイル")
            << u"ja"_qs << u"この実行で {count} 個のファイルが削除されます。"_qs << u"glossary: a count"_qs;
        QTest::newRow("zh glossary: 帐户") << u"zh"_qs << u"在其他帐户上保存的"_qs << u"glossary: account"_qs;
        QTest::newRow("zh glossary: 复制任务") << u"zh"_qs << u"无法复制任务。"_qs << u"glossary: duplicate"_qs;
        QTest::newRow("zh_TW glossary: 帳戶") << u"zh_TW"_qs << u"其他帳戶"_qs << u"glossary: account"_qs;
        QTest::newRow("zh_TW glossary: 試行") << u"zh_TW"_qs << u"正在試行"_qs << u"glossary: dry run"_qs;
        QTest::newRow("zh_TW sound 試執行, 帳號") << u"zh_TW"_qs << u"正在試執行；此連線使用帳號"_qs << QString();
        QTest::newRow("three dots") << u"zh"_qs << u"正在连接..."_qs << u"\"...\" for"_qs;
        QTest::newRow("ellipsis") << u"zh"_qs << u"正在连接…"_qs << QString();
    }
    void eachRuleCatchesABrokenText()
    {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(QString, rule);
        const QStringList faults = textFaults(lang, text);
        // A sound row must be free of faults from all rules, not just the one it was written
        // beside.
        if (rule.isEmpty()) {
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
            return;
        }
        // Other faults may come along: "La racine « {path} »" breaks the rule after « and the one
        // before ». It is enough that one of them starts with the expected rule.
        QVERIFY2(std::any_of(faults.begin(), faults.end(), [&](const QString& f) { return f.startsWith(rule); }),
                 qPrintable(u"caught: "_qs + faults.join(u"; ")));
    }

    // Texts shown together: each rule catches a planted catalogue, and the sound one beside it passes.
    void textsReadTogether_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("planted"); // key, text, key, text, … over a sound catalogue
        QTest::addColumn<QString>("fault");       // a part of the fault expected, empty for a sound catalogue

        // With nothing planted, the catalogue on disk itself has to pass, which is what makes the
        // planted rows below tell something.
        QTest::newRow("sound ja") << u"ja"_qs << QStringList() << QString();
        QTest::newRow("sound es") << u"es"_qs << QStringList() << QString();
        QTest::newRow("ja two colons in the finder row")
            << u"ja"_qs << QStringList{u"findTheFolder"_qs, u"ファイルの変更が大きいフォルダーを検索。基準："_qs}
            << u"two colons in one line"_qs;
        QTest::newRow("ja a sentence stop inside the finder row")
            << u"ja"_qs << QStringList{u"findTheFolder"_qs, u"フォルダーを検索。基準"_qs}
            << u"a sentence ends inside one line"_qs;
        QTest::newRow("de a colon in the label and another after the buttons")
            << u"de"_qs << QStringList{u"findTheFolder"_qs, u"Ordner suchen nach:"_qs} << u"two colons"_qs;
        QTest::newRow("es capital after the comma")
            << u"es"_qs << QStringList{u"totalFileSize"_qs, u"Tamaño total de los archivos"_qs}
            << u"totalFileSize: capital after the comma"_qs;
        QTest::newRow("fr capital in a plural form after the comma")
            << u"fr"_qs << QStringList{u"nFolders.zero"_qs, u"Aucun dossier"_qs} << u"nFolders.zero: capital"_qs;
        QTest::newRow("es tab named otherwise")
            << u"es"_qs
            << QStringList{u"moreJobsFailed.one"_qs,
                           u"También ha fallado 1 operación más; la pestaña Completado la muestra."_qs}
            << u"moreJobsFailed.one: names the completed tab"_qs;
        QTest::newRow("fr tab named by a shorter word")
            << u"fr"_qs
            << QStringList{u"moreJobsFailed.other"_qs,
                           u"{jobCount} autres opérations ont également échoué ; l’onglet Terminé les liste."_qs}
            << u"moreJobsFailed.other: names the completed tab"_qs;
        QTest::newRow("de bare root location")
            << u"de"_qs
            << QStringList{u"sourceAndDestinationOverlap"_qs, u"Quelle und Ziel {location} überschneiden sich"_qs}
            << u"{location} outside quotation marks"_qs;
        QTest::newRow("zh bare root location")
            << u"zh"_qs << QStringList{u"sourceAndDestinationOverlap"_qs, u"源和目标 {location} 重叠"_qs}
            << u"{location} outside"_qs;
    }
    void textsReadTogether()
    {
        QFETCH(QString, lang);
        QFETCH(QStringList, planted);
        QFETCH(QString, fault);
        // A copy of the real catalogue, so a planted text is read beside the texts it is really
        // shown with.
        QMap<QString, QString> texts = catalogue(lang);
        QVERIFY(!texts.isEmpty());
        for (qsizetype i = 0; i + 1 < planted.size(); i += 2) {
            // The key must already exist. Otherwise a renamed key would be planted as a new entry
            // that no rule looks at, and the row would fail without saying why.
            QVERIFY2(texts.contains(planted.at(i)), qPrintable(planted.at(i)));
            texts.insert(planted.at(i), planted.at(i + 1));
        }
        const QStringList faults = joinedFaults(lang, texts, catalogue(u"en"_qs));
        if (fault.isEmpty()) {
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
            return;
        }
        QVERIFY2(std::any_of(faults.begin(), faults.end(), [&](const QString& f) { return f.contains(fault); }),
                 qPrintable(u"caught: "_qs + faults.join(u"; ")));
    }

    void anAlertsTitleDiffersFromItsText()
    {
        // Three pairs: equal texts found by name, a plural title equal to a plain text, and one
        // whose title and text differ and must not be reported.
        const QMap<QString, QString> texts = {
            {u"deleteItemsTitle"_qs, u"항목 {count}개를 삭제하시겠습니까?"_qs},
            {u"deleteItemsQuestion"_qs, u"항목 {count}개를 삭제하시겠습니까?"_qs},
            {u"jobStarted.one"_qs, u"Gestartet"_qs},
            {u"jobStartedMessage"_qs, u"Gestartet"_qs},
            {u"mount"_qs, u"Einhängen"_qs},
            {u"mountSuccess"_qs, u"Erfolgreich eingehängt"_qs},
        };
        const QStringList keys = {
            u"deleteItemsTitle"_qs, u"deleteItemsQuestion"_qs, u"jobStarted"_qs, u"jobStartedMessage"_qs, u"mount"_qs,
            u"mountSuccess"_qs};
        // Scans the real sources: the jobStarted and mount pairs do not end in "Title", so they
        // can come only from alert calls in src. Removing those calls from the program breaks this
        // test.
        const auto pairs = alertPairs(keys);
        // Found by their names, and from the program's own alert calls.
        QVERIFY(pairs.contains(std::pair(u"deleteItemsTitle"_qs, u"deleteItemsQuestion"_qs)));
        QVERIFY(pairs.contains(std::pair(u"jobStarted"_qs, u"jobStartedMessage"_qs)));
        QVERIFY(pairs.contains(std::pair(u"mount"_qs, u"mountSuccess"_qs)));
        const QStringList faults = titleFaults(texts, pairs);
        // One fault for each equal pair and none for mount. As the pairs are not deduplicated, a
        // second call with the same title and text would raise this count.
        QCOMPARE(faults.size(), 2);
        // Either position is accepted, because the order of faults follows the order in which the
        // pairs were found.
        QVERIFY(faults[0].startsWith(u"deleteItemsTitle: ") || faults[1].startsWith(u"deleteItemsTitle: "));
        QVERIFY(faults[0].startsWith(u"jobStarted.one: ") || faults[1].startsWith(u"jobStarted.one: "));
    }
};

// The class has Q_OBJECT and is defined in a .cpp, so its generated .moc has to be included below,
// after the class is complete.
VANTYX_TEST_MAIN(CatalogueRulesTest)
#include "tst_catalogue_rules.moc"
