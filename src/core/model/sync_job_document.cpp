#include "core/model/sync_job_document.h"

#include "core/json/json_body.h"
#include "core/json/json_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QRegularExpression>

#include <limits>

namespace {

constexpr QLatin1StringView kRecord("configJson");

namespace key {
constexpr QLatin1StringView source("source");
constexpr QLatin1StringView sourcePath("sourcePath");
constexpr QLatin1StringView target("target");
constexpr QLatin1StringView targetPath("targetPath");
constexpr QLatin1StringView syncDirection("syncDirection");
constexpr QLatin1StringView createEmptyDir("createEmptyDir");
constexpr QLatin1StringView transfers("transfers");
constexpr QLatin1StringView multiThreadStreams("multiThreadStreams");
constexpr QLatin1StringView numEqualityCheckers("numEqualityCheckers");
constexpr QLatin1StringView resyncEnabled("resyncEnabled");
constexpr QLatin1StringView checkSumEnabled("checkSumEnabled");
constexpr QLatin1StringView forceSync("forceSync");
constexpr QLatin1StringView retries("retries");
constexpr QLatin1StringView maxSize("maxSize");
constexpr QLatin1StringView maxSizeEnabled("maxSizeEnabled");
constexpr QLatin1StringView maxAge("maxAge");
constexpr QLatin1StringView maxAgeEnabled("maxAgeEnabled");
constexpr QLatin1StringView maxDepth("maxDepth");
constexpr QLatin1StringView maxDepthEnabled("maxDepthEnabled");
constexpr QLatin1StringView excludeRules("excludeRules");
constexpr QLatin1StringView excludeRulesEnabled("excludeRulesEnabled");
} // namespace key

std::optional<int> optInt(const QJsonObject& json, QLatin1StringView name)
{
    const std::optional<qint64> n = JsonFields::optWholeInt(json, name, kRecord);
    if (n && (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()))
        throw JsonTypeError(QStringLiteral("%1.%2: %3 is out of range").arg(kRecord, name, QString::number(*n)));
    return n ? std::optional<int>(int(*n)) : std::nullopt;
}

std::optional<QStringList> optTexts(const QJsonObject& json, QLatin1StringView name)
{
    const std::optional<QJsonArray> list = JsonFields::optArray(json, name, kRecord);
    if (!list)
        return std::nullopt;
    QStringList texts;
    for (qsizetype i = 0; i < list->size(); ++i) {
        const QJsonValue v = list->at(i);
        if (!v.isString())
            throw JsonTypeError(QStringLiteral("%1.%2[%3]: expected a text, got %4")
                                    .arg(kRecord, name, QString::number(i), JsonFields::typeName(v)));
        texts.append(v.toString());
    }
    return texts;
}

template <typename T> void put(JsonBody& body, QLatin1StringView name, const std::optional<T>& value)
{
    if (!value)
        return;
    if constexpr (std::is_same_v<T, QStringList>)
        body.add(name, QJsonArray::fromStringList(*value));
    else
        body.add(name, QJsonValue(*value));
}

// A limit counts only with its switch on and a value stored: a switch on an empty field limits nothing
// (rclone would refuse an empty depth and read an "M" alone as no size at all).
std::optional<QString> limit(const std::optional<QString>& value, const std::optional<bool>& enabled)
{
    if (!enabled.value_or(false) || !value || value->trimmed().isEmpty())
        return std::nullopt;
    return value->trimmed();
}

} // namespace

bool SyncJobDocument::isValidMaxAge(const QString& text)
{
    // What rclone 1.60 reads as a duration: one number with one unit (none: seconds), or Go's
    // combination of hours, minutes and seconds ("1h30m"). "2y30d" is refused there.
    static const QRegularExpression single(QStringLiteral("^\\d+(\\.\\d+)?(ms|s|m|h|d|w|M|y)?$"));
    static const QRegularExpression combined(QStringLiteral("^(\\d+(\\.\\d+)?(ms|s|m|h))+$"));
    const QString t = text.trimmed();
    return single.match(t).hasMatch() || combined.match(t).hasMatch();
}

bool SyncJobDocument::isValidMaxSize(const QString& text)
{
    // Megabytes; the unit is added when the limit is sent.
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)?$"));
    return number.match(text.trimmed()).hasMatch();
}

SyncJobDocument SyncJobDocument::parse(const QString& configJson)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(configJson.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw SyncJobConfigError(QStringLiteral("configJson is not JSON: ") + error.errorString());
    if (!doc.isObject())
        throw SyncJobConfigError(QStringLiteral("configJson is not a JSON object"));
    const QJsonObject json = doc.object();
    try {
        SyncJobDocument d;
        d.source = JsonFields::optString(json, key::source, kRecord);
        d.sourcePath = JsonFields::optString(json, key::sourcePath, kRecord);
        d.target = JsonFields::optString(json, key::target, kRecord);
        d.targetPath = JsonFields::optString(json, key::targetPath, kRecord);
        d.syncDirection = optInt(json, key::syncDirection);
        if (d.syncDirection && *d.syncDirection != 0 && *d.syncDirection != 1)
            throw JsonTypeError(
                QStringLiteral("configJson.syncDirection: %1 is neither 0 nor 1").arg(*d.syncDirection));
        d.createEmptyDir = JsonFields::optBool(json, key::createEmptyDir, kRecord);
        d.transfers = optInt(json, key::transfers);
        d.multiThreadStreams = optInt(json, key::multiThreadStreams);
        d.numEqualityCheckers = optInt(json, key::numEqualityCheckers);
        d.resyncEnabled = JsonFields::optBool(json, key::resyncEnabled, kRecord);
        d.checkSumEnabled = JsonFields::optBool(json, key::checkSumEnabled, kRecord);
        d.forceSync = JsonFields::optBool(json, key::forceSync, kRecord);
        d.retries = optInt(json, key::retries);
        d.maxSize = JsonFields::optString(json, key::maxSize, kRecord);
        d.maxSizeEnabled = JsonFields::optBool(json, key::maxSizeEnabled, kRecord);
        d.maxAge = JsonFields::optString(json, key::maxAge, kRecord);
        d.maxAgeEnabled = JsonFields::optBool(json, key::maxAgeEnabled, kRecord);
        d.maxDepth = JsonFields::optString(json, key::maxDepth, kRecord);
        d.maxDepthEnabled = JsonFields::optBool(json, key::maxDepthEnabled, kRecord);
        d.excludeRules = optTexts(json, key::excludeRules);
        d.excludeRulesEnabled = optTexts(json, key::excludeRulesEnabled);
        return d;
    } catch (const JsonTypeError& e) {
        throw SyncJobConfigError(e.message());
    }
}

QString SyncJobDocument::toJson() const
{
    JsonBody body;
    put(body, key::source, source);
    put(body, key::sourcePath, sourcePath);
    put(body, key::target, target);
    put(body, key::targetPath, targetPath);
    put(body, key::syncDirection, syncDirection);
    put(body, key::createEmptyDir, createEmptyDir);
    put(body, key::transfers, transfers);
    put(body, key::multiThreadStreams, multiThreadStreams);
    put(body, key::numEqualityCheckers, numEqualityCheckers);
    put(body, key::resyncEnabled, resyncEnabled);
    put(body, key::checkSumEnabled, checkSumEnabled);
    put(body, key::forceSync, forceSync);
    put(body, key::retries, retries);
    put(body, key::maxSize, maxSize);
    put(body, key::maxSizeEnabled, maxSizeEnabled);
    put(body, key::maxAge, maxAge);
    put(body, key::maxAgeEnabled, maxAgeEnabled);
    put(body, key::maxDepth, maxDepth);
    put(body, key::maxDepthEnabled, maxDepthEnabled);
    put(body, key::excludeRules, excludeRules);
    put(body, key::excludeRulesEnabled, excludeRulesEnabled);
    return QString::fromUtf8(body.toJson());
}

SyncOptions SyncJobDocument::toSyncOptions(SyncOptionsDefaults defaults) const
{
    const bool dryRun = defaults == SyncOptionsDefaults::dryRun;
    SyncOptions o;
    o.createEmptySrcDirs = createEmptyDir.value_or(false);
    o.Transfers = transfers.value_or(4);
    o.Checkers = numEqualityCheckers.value_or(8);
    o.MultiThreadStreams = multiThreadStreams.value_or(dryRun ? 4 : 0);
    o.Retries = retries.value_or(dryRun ? 1 : 3);
    o.CheckSum = checkSumEnabled.value_or(false);
    o.resync = resyncEnabled.value_or(false);
    o.force = forceSync.value_or(false);
    o.ExcludeRule = excludeRulesEnabled.value_or(QStringList());
    o.MaxAge = limit(maxAge, maxAgeEnabled);
    o.MaxDepth = limit(maxDepth, maxDepthEnabled);
    o.MaxSize = limit(maxSize, maxSizeEnabled);
    return o;
}

SyncOptions SyncJobDocument::syncOptionsOf(const QString& configJson, SyncOptionsDefaults defaults)
{
    return parse(configJson).toSyncOptions(defaults);
}
