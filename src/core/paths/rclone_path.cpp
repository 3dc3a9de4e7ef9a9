#include "core/paths/rclone_path.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// "C:", the volume of a Windows path.
bool isDriveVolume(const QString& part)
{
    return part.size() == 2 && part[1] == u':' && part[0].isLetter();
}

} // namespace

QString getDefaultLogFolderPath()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath() + QStringLiteral("/Documents");
    return QDir::toNativeSeparators(docs);
}

bool startsWithDriveRoot(const QString& text)
{
    return text.size() >= 3 && text[1] == u':' && text[2] == u'/';
}

bool isLocalFs(const std::optional<QString>& remoteName)
{
    if (!remoteName)
        return false;
    return *remoteName == u"/"_s || (remoteName->size() == 3 && startsWithDriveRoot(*remoteName));
}

FsPath getFsPath(const QString& remoteName, const QString& path, bool windows)
{
    const bool local = isLocalFs(remoteName);
    FsPath out{remoteName, path};
    if (local && windows && startsWithDriveRoot(out.remote)) {
        out.fs = out.remote.left(3);
        out.remote = out.remote.mid(3);
    }
    if (!local && !out.fs.endsWith(u':'))
        out.fs += u':';
    if (out.remote.startsWith(u'/'))
        out.remote = out.remote.mid(1);
    return out;
}

FsString makeFsString(const QString& remoteName, const QString& path, const QStringList& localRoots, bool windows)
{
    // A remote's path is taken as the explorer listed it: without a leading slash it is relative to the
    // remote's own root (a local-type remote's working folder, an sftp home), which a slash would change.
    if (!localRoots.contains(remoteName))
        return {remoteName + u':' + path, false};
    // A local root's paths are below the root, stored with or without their leading slash.
    QString root = remoteName;
    if (windows)
        root = root.remove(u":/"_s) + u":/"_s;
    else if (!root.endsWith(u'/'))
        root += u'/';
    return {root + withoutLeadingSlashes(path), true};
}

QString locationText(const QString& remoteName, const QString& path)
{
    if (isLocalFs(remoteName))
        return remoteName + withoutLeadingSlashes(path);
    return remoteName + u':' + path;
}

QString getParentPath(const QString& path)
{
    // POSIX dirname, with its "/" and "." answers meaning "no parent".
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    const qsizetype slash = path.lastIndexOf(u'/', end - 1);
    if (slash < 0)
        return QString();
    qsizetype dirEnd = slash;
    while (dirEnd > 0 && path[dirEnd - 1] == u'/')
        --dirEnd;
    return dirEnd == 0 ? QString() : path.left(dirEnd);
}

QString deleteColonInString(const QString& text)
{
    return text.endsWith(u':') ? text.chopped(1) : text;
}

QString addLeadingSlash(const QString& text)
{
    return text.startsWith(u'/') ? text : u'/' + text;
}

QString withoutLeadingSlashes(const QString& path)
{
    qsizetype i = 0;
    while (i < path.size() && path[i] == u'/')
        ++i;
    return path.mid(i);
}

QString joinPath(const QString& parent, const QString& name)
{
    if (parent.isEmpty())
        return name;
    if (name.isEmpty())
        return parent;
    return parent + u'/' + name;
}

QString pathBaseName(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString locationPath(const QString& remoteName, const QString& path)
{
    return isLocalFs(remoteName) ? addLeadingSlash(path) : path;
}

QString lexicallyCleanPath(const QString& path)
{
    const bool rooted = path.startsWith(u'/');
    QStringList kept;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == u"."_s)
            continue;
        if (part == u".."_s) {
            const bool climbable = !kept.isEmpty() && kept.last() != u".."_s &&
                                   !(kept.size() == 1 && !rooted && isDriveVolume(kept.first()));
            if (climbable)
                kept.removeLast();
            else if (!rooted && !(kept.size() == 1 && isDriveVolume(kept.first())))
                kept.append(part); // nothing left to climb out of in a relative path
            continue;
        }
        kept.append(part);
    }
    const QString joined = kept.join(u'/');
    if (rooted)
        return u'/' + joined;
    return joined.isEmpty() ? u"."_s : joined;
}

bool hasDotSegment(const QString& path)
{
    const QStringList parts = path.split(u'/');
    return std::any_of(parts.cbegin(), parts.cend(), [](const QString& p) { return p == u"."_s || p == u".."_s; });
}

QString removePrefix(const QString& fsText, const QString& path)
{
    const qsizetype colon = fsText.indexOf(u':');
    const QString kept = colon >= 0 ? fsText.mid(colon + 1) : fsText;
    // Only a whole folder name is a prefix: "sub" does not hold "subway.txt".
    const bool wholeName = kept.isEmpty() || kept.endsWith(u'/') || path.size() == kept.size() ||
                           (path.size() > kept.size() && path.at(kept.size()) == u'/');
    if (!path.startsWith(kept) || !wholeName)
        return path;
    QString rest = path.mid(kept.size());
    if (rest.startsWith(u'/'))
        rest.remove(0, 1);
    return rest;
}
