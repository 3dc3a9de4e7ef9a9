#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <utility>

class QNetworkAccessManager;
class SettingsStore;

// The start-up usage report: the event "startup", the program version, the operating system and the
// back-end types of the selected connection's remotes, signed so that the receiving server can tell it
// comes from the program. It is sent at most once per start of the process, only when an endpoint is
// configured (none by default), and its outcome never reaches the user.
class Telemetry {
public:
    // Ordered text members: the report keeps the order they are given in.
    using Members = QList<std::pair<QString, QString>>;

    // Appended to the base address in AppSettings::telemetryEndpoint.
    static constexpr auto kPath = "/telemetry";

    // MD5 (lower-case hex) of the non-empty member values in ascending key order, then the constant.
    static QString generateSecurityHash(const Members& members, const QString& signingConstant);
    // The signing constant from the store, or ours when it holds none.
    static QString signingConstant(SettingsStore& store);

    // "windows", "macos", "linux", or the kernel's own name elsewhere.
    static QString operatingSystem();
    // version, os and remotes (the types of `remoteTypes` joined by commas, one per remote).
    static Members startupMembers(const QString& version, const QStringList& remoteTypes);
    // The report's JSON text: event first, then `members`, then the signature.
    static QByteArray reportBody(const Members& members, const QString& signingConstant);

    // Posts the report to the endpoint in `store`; ends silently on every failure and when no endpoint
    // is configured or the address is not HTTPS. Never throws.
    static QCoro::Task<> telemetry(Members members, SettingsStore& store, QNetworkAccessManager* network = nullptr);

    // The main window's report for this start: the current version and the remote list of the selected
    // connection. Only the first call of a process sends anything; later calls answer false at once.
    static bool queueStartupReport(SettingsStore& store, QNetworkAccessManager* network = nullptr);
    // Tests start over as if the process had just started.
    static void resetForTest();
};
