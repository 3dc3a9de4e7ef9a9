#pragma once

#include <QString>

// Byte counts (and byte rates, with "/s" added by the caller) as the views show them: "B" to "TB" in
// steps of 1024, a whole number up to KB and at most one decimal from MB on, rounded half to even,
// always with "." whatever the interface language.
class FileSizeFormatter {
public:
    static QString readableFileSize(qint64 size);
    static QString readableFileSize(double size);
};
