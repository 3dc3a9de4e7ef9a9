#pragma once

#include "core/model/file_item.h"

#include <QCoroTask>
#include <QList>

class QWidget;

// A copy, move, upload or download onto names the folder already holds would overwrite those files (and
// merge into those folders) without a word: the person says first whether they are replaced, skipped,
// or nothing goes.
class ReplaceQuestion {
public:
    ReplaceQuestion() = delete;

    // The items to put into `folder`: all of them when none of their names is taken there (or the folder
    // cannot be listed); otherwise what the answer over `context`'s window leaves: all (Replace), the
    // others (Skip), none (Cancel, or the window gone).
    static QCoro::Task<QList<FileItem>> keepWanted(QWidget* context, QList<FileItem> items, FileItem folder, bool move);
};
