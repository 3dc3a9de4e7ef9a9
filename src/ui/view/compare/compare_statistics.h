#pragma once

#include "core/compare/compare_item.h"

#include <QList>
#include <QMap>

#include <optional>
#include <utility>

// The figures of one comparison: files and changed files per side with their sizes, the changed files
// lying directly in each folder, and the folders ranked by those changes for the folder finder. They
// follow the entries of the rows, not the rows' current kinds, so the sync direction changes nothing.
// A folder is keyed by its row's position in the dialog's list of all rows.
class CompareStatistics {
public:
    enum class Ranking { size, count };

    // Back to zero, as at the start of a run.
    void reset() { *this = CompareStatistics(); }
    // Counts one received row at position `p` of the list of all rows.
    void account(const CompareItem& row, int p);
    // Charges one change of `size` bytes to the folder received last; changes lying directly in the
    // comparison roots belong to no folder.
    void checkChangeFilesInFolder(qint64 size);
    // Ranks the folders with changes, smallest first: by count (count above 0) and by size (above 0).
    void sortFolderList();
    // The index in the ranking of the folder row at position `p`, or none when it is not ranked.
    std::optional<int> findIndexInSortedList(Ranking ranking, int p) const;
    const QList<std::pair<int, qint64>>& sortedList(Ranking ranking) const
    {
        return ranking == Ranking::size ? _sortedSizeList : _sortedCountList;
    }

    qint64 _leftFileCount = 0;
    qint64 _leftFileSize = 0;
    qint64 _rightFileCount = 0;
    qint64 _rightFileSize = 0;
    qint64 _leftChangeCount = 0;
    qint64 _leftChangeSize = 0;
    qint64 _rightChangeCount = 0;
    qint64 _rightChangeSize = 0;
    // Folder sides that could not be listed (a comparison root included): their contents are in no
    // other figure.
    qint64 _unreadableFolderCount = 0;
    QMap<int, qint64> _folderChangeCounts;
    QMap<int, qint64> _folderChangeSizes;
    int _currentFolderIndex = 0;
    // (position of the folder row, value), by value ascending, then by position.
    QList<std::pair<int, qint64>> _sortedCountList;
    QList<std::pair<int, qint64>> _sortedSizeList;
};
