#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class ConnectionInfo;
class JsonBody;
struct DiskUsage;
struct JobStatus;
struct JobStatusReply;
struct MountPoint;
struct StatsItem;
struct SyncOptions;
struct TransferredItem;
enum class JobGroupType;
enum class OperationStatus;
struct JobStateLogItem;
class QJsonObject;
class QNetworkAccessManager;

// The remote-control client: stateless operations over the selected connection. Every call is one POST
// to the address of endpoint() with its Authorization; nothing here throws to its caller.
class API {
public:
    // Where a request goes and the credentials it carries, taken together from the one selected
    // connection: a selection change can never pair one connection's password with another's address.
    struct Endpoint {
        QString base; // without a trailing "/"; empty when nothing is selected
        QByteArray
            authorization; // "Basic " and the selection's base64 "user:password" ("Basic " alone without an account)
        QString url(const QString& endpoint) const { return base + QLatin1Char('/') + endpoint; }
    };

    struct RcResponse {
        int status = 0; // HTTP status; 0 with `error` set when no reply came
        QByteArray body;
        QString error;
        bool timedOut = false;
        bool cancelled = false; // aborted on our side (the application quits): sending it again is pointless
    };

    // Where the selected connection comes from, and who hears whether it answered a request sent to it.
    // The connection controller registers it when it is made; until then nothing is selected. The rc
    // layer so depends on nothing above it.
    struct ConnectionSource {
        std::function<const ConnectionInfo*()> selected; // null when nothing is selected
        std::function<void(bool answered)> noteAnswer;
    };
    static void setConnectionSource(ConnectionSource source);
    // The selected connection, read now; null when nothing is selected.
    static const ConnectionInfo* selectedConnection();

    // Where the operations' lines for the job state log go: the log's holder registers it when it is
    // made. Lines written before then are kept and go to the sink first, oldest first, so that none from
    // early at start is lost.
    using JobStateSink = std::function<void(const JobStateLogItem&)>;
    static void setJobStateSink(JobStateSink sink);
    // Stamps a line (JobStateLogItem::stamped) and hands it to the sink, or keeps it until there is one.
    static void reportJobState(const QString& eventType, const QString& jobType, OperationStatus operationStatus,
                               const QString& details);

    // The selected connection's address and credentials, read together from one value.
    static Endpoint endpoint();
    // The selected connection's address without a trailing "/"; empty when nothing is selected.
    static QString serverURL();
    // "Authorization" ("Basic " + getCredentials()) and "Content-Type", in this order.
    static QList<std::pair<QByteArray, QByteArray>> headers();
    // Base64 of "user:password" of the selected connection; empty without a selection or an account.
    static QString getCredentials();

    // The uniform call. `body` is JsonBody::toJson() or "{}". The time-out bounds the wait for the
    // reply's headers, not the reading of its body; without one the request gets requestBound(). Never
    // retried.
    static QCoro::Task<RcResponse> post(const QString& endpoint, const QByteArray& body,
                                        std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // The general HTTP client of the process, made on first use on the interface thread: rc requests to
    // other machines or over https, and everything else. Plain-http rc requests to this machine go
    // through RcHttpClient (rc/rc_http_client.h), which costs far less per request.
    static QNetworkAccessManager& network();

    // --- connections, version and config path ---

    // Tests the given connection (it need not be the selected one) with the address and credentials of
    // its edit texts; on success fills in its os and rclone version. With `logJobState` the outcome is
    // also a line in the job state log. The caller keeps `info` alive until the task ends.
    static QCoro::Task<bool> getVersion(ConnectionInfo& info, bool logJobState = false);
    // Why a connection check failed, as far as the person can act on it.
    enum class ConnectionFailure {
        none,
        invalidAddress,     // not an http:// or https:// address with a host
        credentialsRefused, // rclone answered 401 or 403: the user name or password
        nothingAnswers,     // nothing listens there, the host is unknown, or no answer came in time
        anotherUser,        // a program of another user listens there; nothing was sent to it
        notRclone,          // something answered, but not as rclone does
        passwordUnreadable, // the stored password cannot be opened and no other was entered; nothing sent
    };
    struct VersionCheck {
        bool ok = false;
        ConnectionFailure failure = ConnectionFailure::none;
        int status = 0; // the HTTP status of a reply that was not rclone's
    };
    // getVersion with the reason of a failure.
    static QCoro::Task<VersionCheck> checkVersion(ConnectionInfo& info, bool logJobState = false);
    // An address that a request can go to: http or https, with a host.
    static bool isUsableAddress(const QUrl& address);
    static std::chrono::milliseconds versionTimeout();
    static void setVersionTimeout(std::chrono::milliseconds timeout); // 10 s; tests make it short

    // The rclone config file that the selected connection's rclone uses; empty on any failure.
    static QCoro::Task<QString> getConfigPath();
    // The same, asked of the given connection's rclone (the embedded instance asks itself).
    // A time-out bounds its requests together (rclone 1.60 needs two).
    static QCoro::Task<QString> getConfigPath(const ConnectionInfo& info,
                                              std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // How long a request to that endpoint may wait for its reply's headers when its caller names no
    // bound: what rclone may need to answer it. rclone sends the headers only once it has the whole
    // answer, so a listing of a big remote waits for all of it; a status query answers at once.
    static std::chrono::milliseconds requestBound(QStringView endpoint, const QByteArray& body = {});

    // Helpers shared by the operations of this client.
    static QString joinUrl(const QString& base, const QString& endpoint);
    static QByteArray basicAuthorization(bool useAccount, const QString& user, const QString& password);
    // Takes a 200 reply's body in order, on the interface thread; the response then holds none.
    using BodySink = std::function<void(QByteArray)>;
    // One POST to a full address with the given Authorization value. With a sink, a 200 reply's body
    // goes to it as it arrives from this machine (in one piece at the end from elsewhere). Without a
    // time-out the endpoint's requestBound() applies.
    static QCoro::Task<RcResponse> send(QString url, QByteArray authorization, QByteArray body,
                                        std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                                        BodySink sink = {});

    // ===== jobs, status, statistics and mounts =====
    // Job operations answer the reply's jobid, 0 when the reply has none, and -1 when rclone refused
    // the request or it failed; each writes one line to the job state log. Include the record headers
    // (model/job_status.h, ...) where you call the queries.

    // --- file and sync jobs (api_jobs.cpp) ---
    static QCoro::Task<int> copyFileJob(QString srcRemote, QString srcPath, QString dstRemote, QString dstPath,
                                        JobGroupType type);
    static QCoro::Task<int> moveFileJob(QString srcRemote, QString srcPath, QString dstRemote, QString dstPath,
                                        JobGroupType type);
    static QCoro::Task<int> syncCopyJob(QString srcFs, QString dstFs, JobGroupType type);
    static QCoro::Task<int> syncMoveJob(QString srcFs, QString dstFs, JobGroupType type);
    static QCoro::Task<int> syncSyncJob(QString srcFs, QString dstFs, SyncOptions options);
    // rc sync/bisync. Its deletion limit is sent only to an rclone that reads it as a percentage (see
    // bisyncOverRcKeepsMaxDelete); any other takes 0 % over rc, so every deletion stops the run.
    static QCoro::Task<int> syncBisyncJob(QString path1, QString path2, SyncOptions options);
    // Whether rc sync/bisync of that rclone version ("v1.63.0") honours maxDelete: from 1.63. Before,
    // it builds its options afresh and reads maxDelete as the global count of deletions instead.
    static bool bisyncOverRcKeepsMaxDelete(const QString& rcloneVersion);
    // The same bidirectional sync as an asynchronous core/command job ("rclone bisync" with the limit as
    // --max-delete), which keeps the limit on every version. rclone runs it as a process of its own, so
    // the job's statistics stay empty; its status output holds {"error": bool, "result": the log}.
    static QCoro::Task<int> bisyncCommandJob(QString path1, QString path2, SyncOptions options, QString configPath);
    static QCoro::Task<int> deleteFileJob(QString fs, QString remote);
    static QCoro::Task<int> deleteDirectoryJob(QString fs, QString remote);
    // Waits for rclone (no job); 0 on success.
    static QCoro::Task<int> deleteEmptyDirectoryJob(QString fs, QString remote);
    static QCoro::Task<int> createDirectoryJob(QString fs, QString remote, JobGroupType type, bool async = false);
    // Makes the folder `remote` of `fs` and waits for rclone (operations/mkdir, no job), for a dialog that
    // goes on from the new folder: whether it stands, and when not, why in rclone's words.
    struct MakeFolderReply {
        bool ok = false;
        QString error;
    };
    static QCoro::Task<MakeFolderReply> makeFolder(QString fs, QString remote);
    // A sync or bisync through core/command (dry runs go this way with --dry-run): rclone's output, also
    // of a command that failed (rclone's error records and its closing {"error": ...} object then say
    // why, and the job state log line is an ERROR); the empty text when the request failed.
    static QCoro::Task<QString> runSyncJobWithCoreCommand(QString source, QString destination, SyncOptions options,
                                                          QString configPath, bool bidirectional, bool dryRun);
    // The same with what became of the request: whether rclone's output arrived, and why the request or
    // the command failed (rclone's message where it gave one).
    struct SyncCommandReply {
        bool delivered = false; // status 200: `output` is rclone's
        QString output;
        QString error; // empty for a command that succeeded
    };
    static QCoro::Task<SyncCommandReply> runSyncCommand(QString source, QString destination, SyncOptions options,
                                                        QString configPath, bool bidirectional, bool dryRun);
    // The argument list of that command; `rcloneVersion` as core/version gives it ("v1.60.1").
    static QStringList coreCommandArguments(const QString& source, const QString& destination,
                                            const SyncOptions& options, const QString& configPath, bool bidirectional,
                                            bool dryRun, const QString& rcloneVersion);

    // --- status and statistics (api_status.cpp) ---
    // On failure a record with the asked id, finished and success false, and the error text.
    static QCoro::Task<JobStatus> getJobStatus(int jobId);
    // The same, telling also whether rclone answered at all: a stopped or unreachable rclone answers
    // nothing, while one that does not know the job answers with an HTTP error.
    static QCoro::Task<JobStatusReply> getJobStatusReply(int jobId);
    static QCoro::Task<bool> cancelJob(int jobId);
    // On failure a StatsItem with no field set.
    static QCoro::Task<StatsItem> coreStatsJob(int jobId);
    static QCoro::Task<QList<TransferredItem>> fetchTransferredJob(int jobId);
    static QCoro::Task<std::optional<DiskUsage>> getDiskUsage(QString dir);
    // "job/" and the id: the rc group rclone keeps a job's statistics under.
    static QString jobGroup(int jobId);

    // --- mounts (api_mount.cpp) ---
    // The options/get reply with "mountTypes" from fetchMountTypes; an empty object on failure.
    static QCoro::Task<QJsonObject> fetchMountOptions();
    // Always holds "mountTypes" (empty on failure).
    static QCoro::Task<QJsonObject> fetchMountTypes();
    static QCoro::Task<QList<MountPoint>> fetchMountList();
    // The answer to a mount: whether rclone took it, and when it did not, why, in rclone's own words
    // (its reply's "error", else what failed on the way).
    struct MountReply {
        bool ok = false;
        QString error;
        explicit operator bool() const { return ok; }
    };
    static QCoro::Task<MountReply> mount(QString fs, QString mountPoint, QString mountType, JsonBody mountOpt,
                                         JsonBody vfsOpt);
    // What stands at `path` (absolute) of the rclone machine's file system, asked before mounting
    // there: nothing, an empty folder, a folder that holds entries, an entry that is no folder, or
    // unknown when rclone could not tell.
    enum class MountPointState { absent, emptyFolder, nonEmptyFolder, notFolder, unknown };
    static QCoro::Task<MountPointState> probeMountPoint(QString path);
    static QCoro::Task<bool> unmount(QString mountPoint);
    static QCoro::Task<bool> unmountAllActiveMounts();
    // Ends a pending browser authorisation of rclone's local web server; nobody needs to wait for it.
    static QCoro::Task<> getRequestOnAuthWebServer();
    static void setAuthWebServerPort(int port); // 53682; tests point it elsewhere
    // ===== end of jobs, status, statistics and mounts =====

    // ===== explorer (api_explorer.cpp) =====
    struct StatReply {
        bool answered = false;       // false: the request failed and nothing is known
        std::optional<QString> name; // the name of the entry found there; none when there is none
    };
    // What is at `remote` of `fs` (operations/stat).
    static QCoro::Task<StatReply> statItem(QString fs, QString remote);
    // Whether rclone reaches the storage of `fs` (operations/stat of its root).
    struct ReachReply {
        enum class Outcome {
            reached,
            refused, // rclone's words in `error`
            // No answer within the bound: a storage that holds the request (a server that stopped
            // answering without closing its connections) keeps rclone waiting on it.
            timedOut,
            noReply, // the request failed before rclone could answer
        };
        Outcome outcome = Outcome::noReply;
        QString error;
    };
    static QCoro::Task<ReachReply> reachError(QString fs, std::chrono::milliseconds timeout);
    // The files below `fs`, every level (operations/size); none when rclone could not count them within
    // `timeout`.
    static QCoro::Task<std::optional<qint64>> countFiles(QString fs, std::chrono::milliseconds timeout);
    // ===== end of explorer =====

private:
    static QCoro::Task<QString> configPathFrom(QString base, QByteArray authorization,
                                               std::optional<std::chrono::milliseconds> timeout);
};
