#pragma once

#include <QDir>
#include <QString>

namespace vantyx::test {

// A fresh folder for each test function, below a root that rclone sees (the data folder of the rclone
// fixture), so that one test's files never meet the next one's.
class WorkFolder {
public:
    // Moves on to "<root>/<prefix><n>" with the next n and makes it; false when it cannot be made.
    bool renew(const QString& root, const QString& prefix)
    {
        _path = root + QLatin1Char('/') + prefix + QString::number(++_count);
        return QDir().mkpath(_path);
    }

    const QString& path() const { return _path; }
    // A path inside the folder.
    QString at(const QString& relative) const { return _path + QLatin1Char('/') + relative; }

private:
    QString _path;
    int _count = 0;
};

} // namespace vantyx::test
