#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class SettingsStore;

// One release announced by the update feed.
struct AppcastItem {
    QString version; // the version compared with ours
    QString title;
    QUrl releasePage; // where the user reads about it and downloads it; empty when the feed gave none
    bool operator==(const AppcastItem&) const = default;
};

struct UpdateCheckResult {
    enum class Outcome { noFeed, upToDate, updateAvailable, failed };
    Outcome outcome = Outcome::noFeed;
    QString currentVersion;
    std::optional<AppcastItem> latest;
    QString error;
};

// Reads an appcast feed (RSS items with a version each), compares the newest version with ours and
// reports the outcome. It only tells the user: it never downloads or runs anything. The feed address is
// a setting that is empty by default (AppSettings::updateFeedUrl), and only HTTPS feeds are read.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kDefaultCheckInterval{86400};
    static constexpr std::chrono::seconds kRequestTimeout{30};
    static constexpr qint64 kMaxFeedSize = 1024 * 1024;

    explicit UpdateChecker(QObject* parent = nullptr);
    static UpdateChecker& instance();

    void setFeedURL(const QString& url) { _feed = url.trimmed(); }
    QString feedURL() const { return _feed; }
    // The version compared with the feed's; the program's own unless a test sets one.
    void setCurrentVersion(const QString& version) { _currentVersion = version; }
    QString currentVersion() const;
    void setNetworkAccessManager(QNetworkAccessManager* network) { _network = network; }
    // Background checks at this interval, each only while `enabled` answers true.
    void setScheduledCheckInterval(std::chrono::seconds interval, std::function<bool()> enabled);

    // Tests serve a feed on the loopback interface over plain HTTP; nothing else may.
    static void setLoopbackHttpAllowed(bool allowed);
    // Why the address may not be read; empty when it may.
    static QString refusalReason(const QUrl& url);

    // Checks the feed now. In the foreground every outcome is reported to the user; in the background only
    // a newer version is. Never throws: a failure is an outcome.
    QCoro::Task<UpdateCheckResult> checkForUpdates(bool foreground);

    // The newest item of a feed; nothing (with the reason) when the text is not a feed or has no version.
    static std::optional<AppcastItem> parseAppcast(const QByteArray& xml, QString* error = nullptr);
    // Negative, zero or positive as a is older than, equal to or newer than b ("1.10" is newer than "1.9").
    static int compareVersions(const QString& a, const QString& b);

Q_SIGNALS:
    void checkFinished(const UpdateCheckResult& result, bool foreground);

private:
    QCoro::Task<UpdateCheckResult> runCheck();
    QNetworkAccessManager& network();

    QString _feed;
    std::optional<QString> _currentVersion;
    QNetworkAccessManager* _network = nullptr;
    QTimer _schedule;
    std::function<bool()> _scheduleEnabled;
};

// Start-up of every window: the feed address from the settings; in the main window also the daily
// background check while the user keeps automatic checks on.
void setAutoUpdater(int windowId, SettingsStore& store);
