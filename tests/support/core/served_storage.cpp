#include "served_storage.h"

#include "process_signal.h"
#include "rclone_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <signal.h>

namespace vantyx::test {

ServedStorage::ServedStorage(Kind kind, QString dir) : _kind(kind), _dir(std::move(dir)) {}

ServedStorage::~ServedStorage()
{
    kill();
}

bool ServedStorage::start()
{
    if (isRunning())
        return true;
    if (!QDir().mkpath(_dir))
        return false;
    if (_port == 0)
        _port = RcloneFixture::freePort();
    if (_port == 0)
        return false;
    const QString address = QStringLiteral("127.0.0.1:%1").arg(_port);
    const QString program = RcloneFixture::rcloneExecutable();
    QStringList args{QStringLiteral("serve"), QStringLiteral("webdav"), _dir, QStringLiteral("--addr"), address};
    // Its own configuration, never the test's or the user's.
    args << QStringLiteral("--config") << QDir(_dir).filePath(QStringLiteral("../served-%1.conf").arg(_port));
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(program, args);
    if (!_process.waitForStarted(10000))
        return false;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && _process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(_port));
        if (probe.waitForConnected(200))
            return true;
        // Not yet listening; the server process starts in well under a second.
        _process.waitForFinished(100);
    }
    return false;
}

void ServedStorage::kill()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.kill();
    _process.waitForFinished(5000);
}

void ServedStorage::freeze()
{
    if (_process.state() == QProcess::Running)
        signalProcess(_process.processId(), SIGSTOP);
}

bool ServedStorage::isRunning() const
{
    return _process.state() == QProcess::Running;
}

QString ServedStorage::configSection(const QString& name) const
{
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(_port);
    return QStringLiteral("[%1]\ntype = webdav\nurl = %2/\nvendor = other\n\n").arg(name, url);
}

bool ServedStorage::addRemoteTo(const QString& configPath, const QString& name) const
{
    QFile file(configPath);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return false;
    const QByteArray section = (QStringLiteral("\n") + configSection(name)).toUtf8();
    return file.write(section) == section.size() && file.flush();
}

} // namespace vantyx::test
