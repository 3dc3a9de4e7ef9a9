#pragma once

#include <QString>
#include <QStringList>

// The top-level JSON objects of a text (rclone's log records one after another, with text between),
// in the order they close. Braces inside JSON strings do not count.
QStringList extractJsonStrings(const QString& text);
