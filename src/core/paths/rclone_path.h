#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The default folder of rclone's log file: the user's documents folder.
QString getDefaultLogFolderPath();

// A location as rc's operations take it: the fs ("gdrive:", "/", "C:/") and the path inside it.
struct FsPath {
    QString fs;
    QString remote;
};

// A location as one combined text for sync jobs and mounts, and whether it is local.
struct FsString {
    QString fs;
    bool isLocal = false;
};

// Whether the text begins with a drive root: its second and third characters are ":/" (C:/x). The first
// is not tested.
bool startsWithDriveRoot(const QString& text);

// A lone slash, or three characters whose last two are ":/" (C:/). C:, C:\ and gdrive: are remotes.
bool isLocalFs(const std::optional<QString>& remoteName);

// On a Windows rclone (`windows`, the selected connection's OS) a drive root at the start of the path
// wins over the remote name. `localRoots` are the explorer's local roots. The callers read both, so
// that these stay plain functions of their arguments.
FsPath getFsPath(const QString& remoteName, const QString& path, bool windows);
FsString makeFsString(const QString& remoteName, const QString& path, const QStringList& localRoots, bool windows);

// A location as the user reads it: a local folder as its path ("/srv", "/" for the root, "C:/Users"), so
// that a local root never gains a colon of its own ("/:/srv"), and a remote one with its colon ("gd:",
// "gd:photos"). Only for showing: rclone is sent its fs string, and the database keeps the pair.
QString locationText(const QString& remoteName, const QString& path);

// The POSIX directory part of the path; "" at the top (for "a", "/a" and "").
QString getParentPath(const QString& path);
// The text without one trailing colon.
QString deleteColonInString(const QString& text);
QString addLeadingSlash(const QString& text);
// The text without any leading slashes: how the explorer and rc's listings name a path below its root.
QString withoutLeadingSlashes(const QString& path);
// `name` inside the folder `parent`, where "" on either side is no part.
QString joinPath(const QString& parent, const QString& name);
// The part of a path after its last "/" (the whole text when it has none).
QString pathBaseName(const QString& path);
// A location's path as a job, a comparison or a mount keeps it: as the explorer listed it below the
// remote, where a path without a leading slash is relative to the remote's own root (a local-type
// remote's working folder, an sftp home) and a slash put in front would name another folder; below a
// local root ("/", "C:/") with a leading slash, which names the same folder there.
QString locationPath(const QString& remoteName, const QString& path);
// The path with "." and ".." resolved and repeated or trailing "/" dropped, by its text alone, as rclone
// cleans a local path (it follows no link): "/x/other/../dst" is "/x/dst", ".." at the root stays at
// the root, a relative path keeps the ".." it cannot resolve ("../a"), and an empty result is ".". A
// leading drive ("C:") is never climbed out of. Only "/" separates.
QString lexicallyCleanPath(const QString& path);
// Whether the path has a "." or ".." part, which only the cleaned path tells where it leads.
bool hasDotSegment(const QString& path);
// The path made relative to what follows the first colon of the fs text (the whole fs text when it has
// no colon); the path unchanged when it does not start with that.
QString removePrefix(const QString& fsText, const QString& path);
