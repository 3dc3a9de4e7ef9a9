#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;

// Told of every rc request the client has finished, whichever way it went: what tests count requests by.
class RcTraffic : public QObject {
    Q_OBJECT
public:
    static RcTraffic& instance();

Q_SIGNALS:
    void requestFinished();
};

// HTTP/1.1 POSTs to an rclone on this machine over a few kept-alive connections per address. The
// general network layer costs about half a millisecond of our CPU per request, and the job tracker sends
// a few hundred a second with a hundred jobs running; this costs a small part of that.
//
// Only plain http to this machine comes here (serves(), resolvesToThisMachine()); everything else stays
// with the general layer. Like the general layer it follows no redirect, gives a failed exchange status 0 and
// an error text, and bounds the wait for a reply's headers, not the reading of its body. A request
// sent on a kept-alive connection that the server closed before any of the reply came back is sent
// once more on a fresh connection (the server closes idle connections when it likes). Requests that only
// read rclone's state (job/status, core/stats, core/transferred, ...) may also follow one another on a
// busy connection before their replies come (HTTP/1.1 pipelining, which rclone's server answers in
// order): a round of polls for a hundred jobs then goes out in a few writes and comes back in a few
// reads, instead of a write, a read and a wake-up of the event loop for each. Replies are read
// a bounded piece at a time and kept in those pieces; a body of a megabyte or more is joined on a
// worker, so a listing of many megabytes never holds the interface thread long.
class RcHttpClient : public QObject {
public:
    struct Reply {
        int status = 0; // 0 when no complete reply came; `error` says why
        QByteArray body;
        QString error;
        bool timedOut = false;
        bool cancelled = false; // the client went away first
    };

    // Per address, as the general layer allows: a few requests run side by side, the rest wait in turn.
    static constexpr int kMaxConnections = 6;
    // The most a reply's handler takes from a connection at once.
    static constexpr qint64 kReadPiece = qint64(1) << 20;
    // Bodies this big are joined from their pieces on a worker.
    static constexpr qint64 kJoinOnWorkerFrom = qint64(1) << 20;
    // Reading requests sent on one connection ahead of their replies.
    static constexpr int kMaxPipelined = 40;
    // A write of at least this many reading requests (a round of polls) has their replies gathered for
    // the gather time before they are read, all in one turn of the event loop; a reply that comes later
    // is read as it comes.
    static constexpr int kGatherFrom = 8;
    static constexpr std::chrono::milliseconds kGatherTime{20};

    // Takes the body of a 200 reply, piece by piece in order as it arrives, on the interface thread;
    // the reply then holds none. Other replies keep theirs.
    using BodySink = std::function<void(QByteArray)>;

    explicit RcHttpClient(QObject* parent = nullptr);
    ~RcHttpClient() override;

    // The one client of the process, made on first use on the interface thread.
    static RcHttpClient& instance();
    // Plain http to an address of this machine (written as an address, or as localhost).
    static bool serves(const QUrl& url);
    // Plain http to a host name, which this client serves when it resolves to this machine.
    static bool servesOnceResolved(const QUrl& url);
    // Whether a name resolves to an address of this machine (also when the answer does not come in time:
    // this client then checks whoever answers). Answers are kept for a short while.
    static QCoro::Task<bool> resolvesToThisMachine(QString host);
    // The addresses a host name resolves to; none when no answer came in time. Answers are kept for a
    // short while, shared with resolvesToThisMachine.
    static QCoro::Task<std::optional<QList<QHostAddress>>> lookUp(QString host);
    static constexpr std::chrono::milliseconds kLookupBound{10000};
    static constexpr std::chrono::milliseconds kLookupKept{30000};

    // One POST of a JSON body with the given Authorization value. Never throws.
    QCoro::Task<Reply> post(QUrl url, QByteArray authorization, QByteArray body,
                            std::optional<std::chrono::milliseconds> timeout = std::nullopt, BodySink sink = {});

    // Requests waiting for a connection or for their reply.
    int requestsOut() const { return int(_out.size()); }
    // Ends every request that is out as cancelled; their waiters resume from the event loop.
    void abortAll();
    // The application's event loop has ended: every request out ends as cancelled and its waiter resumes
    // now, and later requests end at once. The process-wide client does this when the application quits.
    void closeDown();
    // The rclone on that loopback port has ended: what is out to it fails, its connections go.
    void dropPort(int port);

    // Whether a request to this rc endpoint may be sent on a connection that still owes replies: it only
    // reads, so sending it once more after a broken connection changes nothing.
    static bool readsOnly(const QUrl& url);

    // Open connections to all addresses, and connections made since the client was made.
    int openConnections() const;
    quint64 connectionsMade() const { return _connectionsMade; }

private:
    struct Call;
    struct Pool;
    class Connection;
    using CallPtr = std::shared_ptr<Call>;

    struct Wait {
        CallPtr call;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiting);
        void await_resume() const noexcept {}
    };

    void dispatch(Pool& pool);
    // Lets the connection's replies wait in the kernel until the gather time is over.
    void gatherReplies(Connection& connection);
    void endGathering();
    // Dispatches at the next turn of the event loop, with the requests posted until then.
    void dispatchSoon(const std::shared_ptr<Pool>& pool);
    Connection* open(Pool& pool);
    Connection* idleConnection(Pool& pool);
    // A busy connection the request may follow the others on.
    Connection* pipelineFor(Pool& pool, const Call& call);
    void start(Connection& connection, const CallPtr& call);
    void onReadable(Connection& connection);
    // Reads what came on the connection: the end of one reply may be followed by the next ones.
    void consume(Connection& connection, QByteArray bytes);
    void onBroken(Connection& connection);
    // Hands what came of the body to the call's sink, when it has one and the reply is for it.
    void deliver(Connection& connection);
    void onDeadline(const CallPtr& call);
    void stopDeadline(Call& call);
    // Ends the calls whose deadline has passed and sets the timer for the next one.
    void deadlinesDue();
    // The reply came: the connection serves the next request, or goes when it cannot be used again.
    void finishExchange(Connection& connection, bool reusable);
    // Closes the connection. The requests it still carried got nothing back: each goes once more on a
    // fresh connection, or fails with `error` when one is given or it was sent once more already.
    void drop(Connection& connection, const QString& error = {});
    // Everything a pool still owes, queued or under way, taken out of it; its connections are closed.
    std::vector<CallPtr> takeEverything(Pool& pool);
    void complete(const CallPtr& call, Reply reply);
    void resumeWaiting();

    struct Target {
        std::shared_ptr<Pool> pool;
        QByteArray head; // the request line and Host
        bool readsOnly = false;
    };
    using Deadlines = std::multimap<std::chrono::steady_clock::time_point, std::weak_ptr<Call>>;
    // Every call's deadline, on one timer for the soonest: a timer of each call's own was made, started,
    // stopped and destroyed a few hundred times a second while jobs run.
    Deadlines _deadlines;
    QTimer* _deadlineTimer = nullptr;
    QHash<QString, std::shared_ptr<Pool>> _pools; // by "host:port"
    QHash<QUrl, Target> _targets;
    QSet<Call*> _out;
    QList<CallPtr> _joining;        // complete but for joining their bodies
    std::deque<CallPtr> _resumable; // complete, their waiters not yet resumed
    bool _resumeQueued = false;
    // Resumes the rest from an event loop that a resumed waiter runs of its own; stopped when a pass
    // resumed them all, so that it costs no turn of the loop then.
    QTimer* _resumeRest = nullptr;
    QTimer* _gatherTimer = nullptr;
    // While a pass resumes waiters on the loop it was posted to: the requests they send wait for its
    // end and go out then, with no turn of the event loop of their own.
    int _resumeLoopLevel = -1;
    std::vector<std::weak_ptr<Pool>> _dispatchAfterResume;
    quint64 _connectionsMade = 0;
    bool _closing = false;
};
