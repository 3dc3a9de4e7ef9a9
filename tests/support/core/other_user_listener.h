#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTest>

#include <unistd.h>

namespace vantyx::test {

// A program of another user (nobody) listening on a port of this machine (on loopback, or on every
// address with "0.0.0.0"), as long as it lives; it notes how many bytes each connection to it brought
// ("received N"). Only root can start it: `started()` is false otherwise.
class OtherUserListener {
public:
    explicit OtherUserListener(int port, const QString& bindAddress = QStringLiteral("127.0.0.1")) : _port(port)
    {
        if (::geteuid() != 0)
            return;
        _process.setProgram(QStringLiteral("/usr/bin/python3"));
        _process.setArguments({QStringLiteral("-c"), QStringLiteral(R"(
import socket, sys
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((sys.argv[2], int(sys.argv[1]))); s.listen(8)
print("listening", flush=True)
while True:
    c, _ = s.accept(); c.settimeout(2)
    try:
        data = c.recv(65536)
    except Exception:
        data = b""
    print("received", len(data), flush=True)
    c.close()
)"),
                               QString::number(port), bindAddress});
        _process.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
        });
        _process.start();
        if (!_process.waitForStarted())
            return;
        for (int i = 0; i < 100 && !_said.contains("listening") && _process.state() == QProcess::Running; ++i) {
            _process.waitForReadyRead(100);
            _said += _process.readAllStandardOutput();
        }
        _listening = _said.contains("listening");
    }
    ~OtherUserListener()
    {
        _process.kill();
        _process.waitForFinished(5000);
    }

    bool started() const { return _listening; }
    int port() const { return _port; }
    // What it has said so far ("received 0" once a connection brought nothing).
    QByteArray said()
    {
        _said += _process.readAllStandardOutput();
        return _said;
    }
    // Whether a connection has come and gone, and every one that did brought nothing.
    bool gotOnlyEmptyConnections()
    {
        const QByteArray text = said();
        return text.contains("received 0") &&
               !QRegularExpression(QStringLiteral("received [1-9]")).match(QString::fromLatin1(text)).hasMatch();
    }

private:
    int _port;
    QProcess _process;
    QByteArray _said;
    bool _listening = false;
};

} // namespace vantyx::test
