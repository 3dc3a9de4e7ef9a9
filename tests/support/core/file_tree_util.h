#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>
#include <QTime>

namespace vantyx::test {

// Writes a file with its folders; false when it cannot.
inline bool writeTreeFile(const QString& path, const QByteArray& data = "data")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A file of `size` zero bytes that takes no room on disk (a transfer that runs a while), with its
// folders; false when it cannot be made.
inline bool writeSparseFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.resize(size);
}

// Builds a folder from lines "path=size" (a file of that many bytes), "path=size~" (the same, modified
// years ago) and "path/" (a folder). A file that cannot be made fails the test.
inline void buildFolder(const QString& base, const QStringList& lines)
{
    QDir().mkpath(base);
    for (const QString& line : lines) {
        if (line.endsWith(u'/')) {
            QDir().mkpath(base + u'/' + line);
            continue;
        }
        const QString path = base + u'/' + line.section(u'=', 0, 0);
        QString size = line.section(u'=', 1);
        const bool old = size.endsWith(u'~');
        if (old)
            size.chop(1);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size.toInt(), 'x'));
        if (old)
            QVERIFY(f.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5)), QFileDevice::FileModificationTime));
    }
}

// Every file below the folder as a path relative to it, sorted.
inline QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace vantyx::test
