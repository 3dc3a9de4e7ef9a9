#pragma once

#include <QString>

// Texts that the Transferring and Completed rows share.

// Bytes per second as the program writes every size (FileSizeFormatter), followed by "/s": "512 B/s",
// "2 KB/s", "1.5 MB/s".
QString displaySpeed(double bytesPerSecond);

// The source column: the job's source location without one leading colon (the local side of an upload
// or download has no remote name); on a file's row the file as seen from that location.
QString jobRowSrcRemotePath(const QString& jobTypeName, const QString& srcRemotePath, const QString& fileName,
                            bool isChild);

// The destination column: for downloads and renames the folder on the job row and the file's name on
// its rows; for other kinds the location, and on a file's row what happens there.
QString jobRowDstRemotePath(const QString& jobTypeName, const QString& dstRemotePath, const QString& fileName,
                            bool isChild);
