#pragma once

#include "core/compare/compare_item.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// Compares two folder trees through rclone, by name and size alone (times, hashes and contents never
// count), and hands the rows over as they are found: a depth-first, pre-order walk in which a folder's
// file rows come first as one list, then for each subfolder its folder row followed by everything of
// that subfolder. It keeps no results.
//
// One run is one compareFolders() sequence, read with co_await while it produces; one listing is in
// flight at a time. Dropping the sequence cancels the run at any moment, also while a listing is under
// way, and the sequence may outlive the comparator (it then asks rclone for nothing more).
class FolderComparator {
public:
    // One folder level compared: its file rows in delivery order and its subfolders by name.
    struct LevelComparison {
        struct Folder {
            QString name; // the folder's name as listed
            std::optional<CompactFileItem> left;
            std::optional<CompactFileItem> right;
        };
        QList<CompareItem> fileRows;
        QList<Folder> folders; // the left folders in listing order, then those only on the right
        // A side whose listing failed: then nothing of the level is compared.
        bool leftUnreadable = false;
        bool rightUnreadable = false;
    };

    // Remote names without the trailing colon; a local root ("/", "C:/") as it is.
    FolderComparator(QString srcRemote, QString srcPath, QString dstRemote, QString dstPath);
    ~FolderComparator();
    FolderComparator(const FolderComparator&) = delete;
    FolderComparator& operator=(const FolderComparator&) = delete;

    const QString& srcRemote() const { return _s->srcRemote; }
    const QString& dstRemote() const { return _s->dstRemote; }
    const QString& srcPath() const { return _s->srcPath; }
    const QString& dstPath() const { return _s->dstPath; }

    // The two comparison roots of the next run.
    void setFolderPath(const QString& leftRoot, const QString& rightRoot);
    // Clears the stop request; every run begins with it.
    void reset() { _s->stop = false; }
    // Asks the running comparison to end: no further request is made and no further file list is
    // delivered; folder rows still pending at the open levels are (each followed by nothing).
    void setStop(bool stop) { _s->stop = stop; }
    bool stop() const { return _s->stop; }
    // How long one level (its two listings and their matching) may take before it is given up as
    // unreadable on both sides.
    void setLevelBound(std::chrono::milliseconds bound) { _s->levelBound = bound; }

    // The entries of one folder (files and folders, not recursive), in rclone's order; empty at once
    // while stop is set, and empty when the listing failed. Leading slashes of the path are dropped
    // (bucket back ends refuse them); each entry's Remote is the path as listed. Subfolders are
    // descended into at parent/name, or at name alone below an empty root.
    QCoro::Task<QList<CompactFileItem>> fetchFileList(QString remote, QString path);

    // The comparison of the left folder `left` of srcRemote with the right folder `right` of dstRemote
    // and of everything below them. An absent path is a side without that folder: it is not listed.
    // A level whose listing failed on a side (after the retries) is not compared as if that side were
    // empty: it delivers one CompareItem::unreadableNotice and is not descended into.
    // A delivered list belongs to the reader: take it with std::move(*it).
    QCoro::AsyncGenerator<QList<CompareItem>> compareFolders(std::optional<QString> left, std::optional<QString> right);

    // The matching of one level, without rclone: the rows of the files (left-driven rows first, each
    // paired with the first right file of its name and another size and the first of the same size,
    // then the right-only files) and the subfolders. Entries with an ID seen before replace the earlier
    // one in its place. Hash-indexed, so 100,000 entries a side take linear time.
    static LevelComparison compareLevel(const QList<CompactFileItem>& left, const QList<CompactFileItem>& right);

    // A folder row's name: the path without the first occurrence of the comparison root, then without
    // one leading slash ("photos/2023/may" from the root "photos" is "2023/may").
    static QString relativeName(const QString& path, const QString& root);

    // Levels with at least this many entries on both sides together are matched off the interface
    // thread (the listing reads replies of that size off it too).
    static constexpr qsizetype kMatchInBackgroundFrom = 5000;
    // Above a listing's own bound (operations/list waits up to 15 minutes for its reply's headers), so
    // that it catches only a reply whose body stopped coming, or matching that never ends.
    static constexpr std::chrono::minutes kLevelBound{20};

private:
    struct State {
        QString srcRemote;
        QString srcPath;
        QString dstRemote;
        QString dstPath;
        bool stop = false;
        std::chrono::milliseconds levelBound = kLevelBound;
    };
    // None when the listing failed.
    static QCoro::Task<std::optional<QList<CompactFileItem>>> listSide(std::shared_ptr<const State> state,
                                                                       QString remote, QString path);
    // Lists one level's two sides one after the other and matches them (off the interface thread when
    // big). A separate task, so that the sequence can be dropped while it runs.
    static QCoro::Task<LevelComparison> compareOneLevel(std::shared_ptr<const State> state, std::optional<QString> left,
                                                        std::optional<QString> right);
    static QCoro::AsyncGenerator<QList<CompareItem>>
    compareLevels(std::shared_ptr<State> state, std::optional<QString> left, std::optional<QString> right);

    // Shared with running sequences, so that they never reach into a comparator that is gone.
    std::shared_ptr<State> _s;
};
