#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One drive letter of the Windows machine that runs the connected rclone, with its free bytes.
class WindowsDrive {
public:
    WindowsDrive(QString driveLetter, std::optional<qint64> freeSpace)
        : _driveLetter(std::move(driveLetter)), _freeSpace(freeSpace)
    {
    }

    // "C:" and so on.
    const QString& driveLetter() const { return _driveLetter; }
    // Nothing when the source gave no number (a drive without a medium, for example).
    std::optional<qint64> freeSpace() const { return _freeSpace; }
    QString toString() const;
    bool operator==(const WindowsDrive&) const = default;

    // One line of the query tool's CSV output (node, caption, free space); nothing for a line with fewer
    // than three fields.
    static std::optional<WindowsDrive> parse(const QString& line);
    // The whole output: lines trimmed, blank lines and the header dropped.
    static QList<WindowsDrive> parseQueryOutput(const QString& output);

    // Runs the query tool (no shell) and parses what it printed. The drives seen through the connected
    // rclone come from WindowsDriveProbe (controller/engine/windows_drive_probe.h).
    static QCoro::Task<QList<WindowsDrive>> queryLocalDrives(const QString& program = QStringLiteral("wmic"));

    static const QStringList& queryArguments();

private:
    QString _driveLetter;
    std::optional<qint64> _freeSpace;
};
