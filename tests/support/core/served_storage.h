#pragma once

#include <QProcess>
#include <QString>

namespace vantyx::test {

// Storage on loopback that a test can kill in the middle of a job: rclone's own `serve webdav` of a
// folder. Killed when it goes.
class ServedStorage {
public:
    enum class Kind { webdav };

    ServedStorage(Kind kind, QString dir);
    ~ServedStorage();
    ServedStorage(const ServedStorage&) = delete;
    ServedStorage& operator=(const ServedStorage&) = delete;

    // Starts serving the folder, on the same port as before when it ran already, and waits until it
    // listens.
    bool start();
    // Ends it at once, as a server that crashes: its connections close and new ones are refused.
    void kill();
    // Stops it without closing anything, as a server whose network went quiet: it keeps its port and
    // connections, and requests wait unanswered. kill() still ends it.
    void freeze();
    bool isRunning() const;
    int port() const { return _port; }
    QString dir() const { return _dir; }
    // The remote's section for an rclone configuration file.
    QString configSection(const QString& name) const;
    // Adds that section, as remote `name`, to the configuration file at `configPath`.
    bool addRemoteTo(const QString& configPath, const QString& name) const;

private:
    Kind _kind;
    QString _dir;
    int _port = 0;
    QProcess _process;
};

} // namespace vantyx::test
