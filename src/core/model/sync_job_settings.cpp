#include "core/model/sync_job_settings.h"

#include "core/log/program_log.h"
#include "core/model/sync_job_document.h"
#include "core/model/sync_job_type.h"
#include "core/paths/rclone_path.h"

namespace {

int wholeNumber(const QString& text, const char* field)
{
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok)
        throw SyncJobConfigError(
            QStringLiteral("%1: \"%2\" is not a whole number").arg(QLatin1StringView(field), text));
    return n;
}

bool isNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-' ||
           u == u'.' || u == u'(' || u == u')' || c.isSpace();
}

} // namespace

qint64 SyncJobSettings::jobType() const
{
    return isBidirectional() ? SyncJobType::kBisync : SyncJobType::kSync;
}

QString SyncJobSettings::buildConfigJson()
{
    SyncJobDocument d;
    d.transfers = wholeNumber(transfers, "transfers");
    d.multiThreadStreams = wholeNumber(multiThreadStreams, "multiThreadStreams");
    d.numEqualityCheckers = wholeNumber(numEqualityCheckers, "numEqualityCheckers");
    d.retries = wholeNumber(retries, "retries");
    customRules = filterTree.customRules();
    tickedPatterns = filterTree.getEnabledFilterRules();

    d.source = sourceRemote;
    d.sourcePath = sourcePath;
    d.target = targetRemote;
    d.targetPath = targetPath;
    d.syncDirection = int(syncDirection);
    d.createEmptyDir = createEmptyDir;
    d.resyncEnabled = resync;
    d.checkSumEnabled = checkSum;
    d.forceSync = force;
    d.maxSize = maxSize;
    d.maxSizeEnabled = maxSizeEnabled;
    d.maxAge = maxAge;
    d.maxAgeEnabled = maxAgeEnabled;
    d.maxDepth = maxDepth;
    d.maxDepthEnabled = maxDepthEnabled;
    d.excludeRules = customRules;
    d.excludeRulesEnabled = tickedPatterns;
    return d.toJson();
}

bool SyncJobSettings::loadConfigJson(const std::optional<QString>& configJson)
{
    if (!configJson)
        return false;
    appLogDebug(QStringLiteral("configJson: ") + *configJson);
    // Read whole before anything is taken over, so a document that fails leaves the settings as they were.
    const SyncJobDocument d = SyncJobDocument::parse(*configJson);
    const SyncJobSettings fresh;
    sourceRemote = d.source.value_or(QString());
    sourcePath = d.sourcePath.value_or(QString());
    targetRemote = d.target.value_or(QString());
    targetPath = d.targetPath.value_or(QString());
    maxSize = d.maxSize.value_or(QString());
    maxAge = d.maxAge.value_or(QString());
    maxDepth = d.maxDepth.value_or(QString());
    syncDirection = SyncDirection(d.syncDirection.value_or(int(SyncDirection::oneWay)));
    createEmptyDir = d.createEmptyDir.value_or(fresh.createEmptyDir);
    resync = d.resyncEnabled.value_or(false);
    checkSum = d.checkSumEnabled.value_or(false);
    force = d.forceSync.value_or(false);
    maxSizeEnabled = d.maxSizeEnabled.value_or(false);
    maxAgeEnabled = d.maxAgeEnabled.value_or(false);
    maxDepthEnabled = d.maxDepthEnabled.value_or(false);
    const auto number = [](const std::optional<int>& n, const QString& initial) {
        return n ? QString::number(*n) : initial;
    };
    transfers = number(d.transfers, fresh.transfers);
    multiThreadStreams = number(d.multiThreadStreams, fresh.multiThreadStreams);
    numEqualityCheckers = number(d.numEqualityCheckers, fresh.numEqualityCheckers);
    retries = number(d.retries, fresh.retries);
    customRules = d.excludeRules.value_or(QStringList());
    tickedPatterns = d.excludeRulesEnabled.value_or(QStringList());
    return true;
}

void SyncJobSettings::restoreAdvancedDefaults()
{
    const SyncJobSettings fresh;
    transfers = fresh.transfers;
    multiThreadStreams = fresh.multiThreadStreams;
    numEqualityCheckers = fresh.numEqualityCheckers;
    retries = fresh.retries;
    checkSum = false;
}

QString SyncJobSettings::defaultJobName(const QDateTime& localTime)
{
    return QStringLiteral("Job_") + localTime.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

QString SyncJobSettings::filterJobName(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text)
        if (isNameCharacter(c))
            kept.append(c);
    return kept.left(kJobNameMaxLength);
}

namespace {

// "/a/b/" and "a/b" alike: a leading slash, no trailing one, no empty segments.
QString normalisedPath(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

} // namespace

bool SyncJobSettings::locationsOverlap(const QString& remote1, const QString& path1, const QString& remote2,
                                       const QString& path2)
{
    const auto bare = [](QString r) {
        while (r.endsWith(QLatin1Char(':')))
            r.chop(1);
        return r;
    };
    if (bare(remote1) != bare(remote2))
        return false;
    // A folder of rclone's machine is the one its path names once cleaned, as rclone cleans it
    // ("/x/other/../dst" is "/x/dst"); a back end's paths are its own.
    const bool local = isLocalFs(remote1);
    const QString a = normalisedPath(local ? lexicallyCleanPath(u'/' + path1) : path1);
    const QString b = normalisedPath(local ? lexicallyCleanPath(u'/' + path2) : path2);
    const auto inside = [](const QString& outer, const QString& inner) {
        return outer == QStringLiteral("/") || inner == outer || inner.startsWith(outer + QLatin1Char('/'));
    };
    return inside(a, b) || inside(b, a);
}

std::optional<QString> SyncJobSettings::overlappingDestination() const
{
    QList<std::pair<QString, QString>> destinations{{targetRemote, targetPath}};
    for (const ExtraDestination& d : extraDestinations)
        destinations.append({d.remote, d.path});
    for (const auto& [remote, path] : destinations) {
        if (locationsOverlap(sourceRemote, sourcePath, remote, path))
            return locationText(remote, path);
    }
    return std::nullopt;
}
