#pragma once

#include "core/db/job.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class JobGroupRegistry;

// A saved job and its extra destinations (child rows) as the job manager handles them: which rows it
// lists, which rclone jobs belong to a family, and the duplication and deletion of a whole family.
class SyncJobFamily {
public:
    // A child row: its isChildJob reads as true.
    static bool isChild(const Job& job);
    // The child ids of a main row, in destination order; none for an absent, empty or unreadable list.
    static QList<qint64> childIds(const Job& job);
    // The job of that id among `all` that has a title; none otherwise.
    static std::optional<Job> find(const QList<Job>& all, qint64 id);
    // The existing child rows of `job`, in destination order.
    static QList<Job> children(const Job& job, const QList<Job>& all);

    // The rows the manager shows: the main rows of `connectionName` in `all`'s order, each followed by
    // its child rows when its id is among `expanded`.
    static QList<Job> rows(const QList<Job>& all, const std::optional<QString>& connectionName,
                           const QList<qint64>& expanded);

    // The title of a copy: "t (1)" for a title without a trailing "(n)", "t (n+1)" in place of one; the
    // number goes up while `taken` holds the candidate.
    static QString duplicateTitle(const QString& title, const QStringList& taken);

    // Stores a copy of `job` and of its child rows under `title`: fresh creation times, no last
    // execution, no history. All of it in one transaction. Answers the new main row's id.
    static QCoro::Task<qint64> duplicate(Job job, QList<Job> children, QString title,
                                         std::optional<QString> connectionName,
                                         QDateTime now = QDateTime::currentDateTime());
    // Deletes the job, its child rows and the history of all of them, in one transaction.
    static QCoro::Task<> remove(qint64 jobId, QList<qint64> childIds);

    // The job manager's Duplicate: a copy of `job` with its child rows among `all`, under the first
    // duplicateTitle free among the titles of `all`. The new main row's id; none when the file refused
    // it (logged), when nothing was stored.
    static QCoro::Task<std::optional<qint64>> duplicateFamily(Job job, QList<Job> all,
                                                              std::optional<QString> connectionName);
    // The job manager's Delete: the job of that id with the child rows `all` lists for it, and their
    // history. False when the file refused it (logged), when nothing was deleted.
    static QCoro::Task<bool> removeFamily(qint64 jobId, QList<Job> all);

    // The rclone jobs among `rcJobIds` whose job group was started for one of `familyIds`.
    static QList<int> runningRcJobs(const QList<qint64>& familyIds, const QList<int>& rcJobIds,
                                    const JobGroupRegistry& registry);

    // The history dialog's first tab for a click on `clicked`: the 1-based position in `list` (head
    // first) of the last child with the clicked row's destination; 0 for the head.
    static int historyTabIndex(const QList<Job>& list, const Job& clicked);
};
