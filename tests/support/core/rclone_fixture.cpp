#include "rclone_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantyx::test {

namespace {
QString randomText()
{
    return QString::number(QRandomGenerator::system()->generate64(), 16) +
           QString::number(QRandomGenerator::system()->generate64(), 16);
}
} // namespace

RcloneFixture::RcloneFixture() : _user(QStringLiteral("u") + randomText()), _password(randomText())
{
    QDir().mkpath(dataDir());
    QFile conf(configPath());
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("[mem]\ntype = memory\n\n[local]\ntype = local\n\n[alias]\ntype = alias\nremote = %1\n")
                   .arg(dataDir())
                   .toUtf8());
}

RcloneFixture::~RcloneFixture()
{
    stop();
}

QString RcloneFixture::configPath() const
{
    return _dir.path() + QStringLiteral("/rclone.conf");
}
QString RcloneFixture::dataDir() const
{
    return _dir.path() + QStringLiteral("/data");
}
QString RcloneFixture::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}
qint64 RcloneFixture::pid() const
{
    return _process ? _process->processId() : 0;
}
bool RcloneFixture::isRunning() const
{
    return _process && _process->state() == QProcess::Running;
}

QString RcloneFixture::rcloneExecutable()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("rclone"));
    return found.isEmpty() ? QStringLiteral("rclone") : found;
}

namespace {
// Holds the reservation until the process ends: the kernel drops the lock with the descriptor, also when
// the test crashes, so no reservation outlives its holder. The folder is the machine's own /tmp, not the
// test's isolated TMPDIR, so that every test program of this user sees the same locks.
bool reserve(int port)
{
    static const QString dir = QStringLiteral("/tmp/vantyx-test-ports-%1").arg(::getuid());
    QDir().mkpath(dir);
    const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + QString::number(port));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, quint16(port))) {
        ::close(fd);
        return false;
    }
    return true; // the descriptor stays open on purpose
}
} // namespace

// A port that bind(0) gave and the prober let go lies in the kernel's ephemeral range (32768 and up),
// where any outgoing connection of a test running beside this one may take it before rclone binds it
// ("address already in use"). So the fixtures' ports come from 10000-19999, where nothing is handed out
// on its own and below the ranges where each test program's embedded rclone looks for its port
// (tests/CMakeLists.txt), and each is reserved across the test programs of this user by a lock on a file
// named after it.
int RcloneFixture::freePort()
{
    constexpr int low = 10000;
    constexpr int span = 10000;
    const int start = int(QRandomGenerator::global()->bounded(span));
    for (int i = 0; i < span; ++i) {
        const int port = low + (start + i) % span;
        if (reserve(port))
            return port;
    }
    return 0;
}

bool RcloneFixture::start(const QStringList& extraArgs)
{
    stop();
    return startOn(freePort(), extraArgs);
}

void RcloneFixture::kill()
{
    if (_process && _process->state() == QProcess::Running) {
        _process->kill();
        _process->waitForFinished(5000);
    }
}

bool RcloneFixture::restartOnSamePort(const QStringList& extraArgs)
{
    kill();
    _process.reset();
    return startOn(_port, extraArgs);
}

bool RcloneFixture::startOn(int port, const QStringList& extraArgs)
{
    _port = port;
    _process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RCLONE_RC_USER"), _user);
    env.insert(QStringLiteral("RCLONE_RC_PASS"), _password);
    env.insert(QStringLiteral("RCLONE_CONFIG"), configPath());
    _process->setProcessEnvironment(env);
    // A local-type remote's relative paths ("local:dst") land in the fixture's own folder.
    _process->setWorkingDirectory(dataDir());
    _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{QStringLiteral("rcd"), QStringLiteral("--rc-addr=127.0.0.1:%1").arg(_port)};
    args += extraArgs;
    _process->start(rcloneExecutable(), args);
    if (!_process->waitForStarted(10000))
        return false;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (_process->state() != QProcess::Running)
            return false;
        if (call(QStringLiteral("core/version"), {}, 2000).status == 200)
            return true;
        _process->waitForFinished(100); // bounded wait that also notices an early exit
    }
    return false;
}

void RcloneFixture::stop()
{
    if (!_process)
        return;
    if (_process->state() == QProcess::Running) {
        _process->terminate();
        if (!_process->waitForFinished(5000)) {
            _process->kill();
            _process->waitForFinished(5000);
        }
    }
    _process.reset();
}

RcReply RcloneFixture::call(const QString& endpoint, const QJsonObject& body, int timeoutMs) const
{
    return post(address() + QLatin1Char('/') + endpoint, _user, _password, body, timeoutMs);
}

RcReply RcloneFixture::post(const QString& url, const QString& user, const QString& password, const QJsonObject& body,
                            int timeoutMs)
{
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64());
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs + 1000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    RcReply out;
    if (reply->isFinished()) {
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.raw = reply->readAll();
        out.body = QJsonDocument::fromJson(out.raw).object();
        out.jobId = reply->rawHeader("X-Rclone-Jobid").toLongLong();
    }
    reply->abort();
    reply->deleteLater();
    return out;
}

void RcloneFixture::unmountAll(QStringList& mountPoints) const
{
    call(QStringLiteral("mount/unmountall"));
    for (const QString& dir : std::as_const(mountPoints))
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-q"), dir});
    mountPoints.clear();
}

bool isMountedAt(const QString& dir)
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        if (line.split(' ').value(1) == dir.toLocal8Bit())
            return true;
    }
    return false;
}

} // namespace vantyx::test
