#pragma once

#include <QString>
#include <QStringList>

// The JSON objects of rclone's log output, in order: the objects of each line that begins with "{" (a
// line holding "{" alone opens one that ends on a later line). Other lines are rclone's plain text and
// are skipped whatever braces they hold; braces inside JSON strings do not count.
QStringList extractJsonStrings(const QString& text);
