#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vantyx::test {

struct RcReply {
    int status = 0; // HTTP status, 0 when no reply came
    QJsonObject body;
    QByteArray raw;
    qint64 jobId = 0; // rclone gives every call a job id, asynchronous or not, and names it in a header
};

// A real `rclone rcd` on a free loopback port with its own config file and random credentials.
// The config holds `mem` (memory), `local` (local) and `alias` (alias of the fixture's data folder).
class RcloneFixture {
public:
    RcloneFixture();
    ~RcloneFixture();

    // Starts rclone and waits (bounded) until it answers; false when it could not.
    bool start(const QStringList& extraArgs = {});
    void stop();
    // Ends rclone at once (SIGKILL), as a crash would; its jobs are gone.
    void kill();
    // A new rclone on the same port, with the same account, config and data: what a restart looks like
    // to a client. It numbers its jobs from 1 again.
    bool restartOnSamePort(const QStringList& extraArgs = {});
    bool isRunning() const;

    int port() const { return _port; }
    QString address() const; // "http://127.0.0.1:<port>"
    QString user() const { return _user; }
    QString password() const { return _password; }
    QString configPath() const;
    QString dataDir() const; // a folder the alias remote points at, and rclone's working folder; tests may fill it
    QString rootDir() const { return _dir.path(); }
    qint64 pid() const;

    // A blocking authenticated POST, for checking what the code under test did.
    RcReply call(const QString& endpoint, const QJsonObject& body = {}, int timeoutMs = 30000) const;
    // Ends every mount of this rclone; a mount left by an rclone that died is taken down by hand.
    // The list is emptied.
    void unmountAll(QStringList& mountPoints) const;

    // A loopback port nobody listens on, kept for this process alone until it ends (0 when none is left).
    static int freePort();
    static QString rcloneExecutable();
    // A blocking POST to any rc address.
    static RcReply post(const QString& url, const QString& user, const QString& password, const QJsonObject& body,
                        int timeoutMs = 30000);

private:
    bool startOn(int port, const QStringList& extraArgs);

    QTemporaryDir _dir;
    std::unique_ptr<QProcess> _process;
    int _port = 0;
    QString _user;
    QString _password;
};

// Whether the kernel lists a mount on that folder, working or dead.
bool isMountedAt(const QString& dir);

} // namespace vantyx::test
