#pragma once

#include <QString>

// rclone's modification time (ISO 8601, up to nine fractional digits) written with `pattern`. A time
// with a zone offset is shown in UTC, one without a zone as it is; empty for an empty or unreadable text.
QString modTimeText(const QString& modTime, const QString& pattern = QStringLiteral("dd/MM/yyyy HH:mm"));
