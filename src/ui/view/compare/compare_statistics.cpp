#include "ui/view/compare/compare_statistics.h"

#include <algorithm>

namespace {

QList<std::pair<int, qint64>> ranked(const QMap<int, qint64>& values)
{
    QList<std::pair<int, qint64>> out;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.value() > 0)
            out.append({it.key(), it.value()});
    }
    // The map walks positions in order, so a stable sort keeps equal values in list order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return out;
}

} // namespace

void CompareStatistics::account(const CompareItem& row, int p)
{
    if (row.isUnreadableNotice()) {
        _unreadableFolderCount += int(row.leftUnreadable) + int(row.rightUnreadable);
        return;
    }
    if (row.isDir || (row.left && row.left->IsDir) || (row.right && row.right->IsDir)) {
        _folderChangeCounts[p] = 0;
        _folderChangeSizes[p] = 0;
        _currentFolderIndex = p;
        _unreadableFolderCount += int(row.leftUnreadable) + int(row.rightUnreadable);
        return;
    }
    if (row.left && !row.right) {
        ++_leftFileCount;
        _leftFileSize += row.left->Size;
        ++_leftChangeCount;
        _leftChangeSize += row.left->Size;
        checkChangeFilesInFolder(row.left->Size);
    } else if (!row.left && row.right) {
        ++_rightFileCount;
        _rightFileSize += row.right->Size;
        ++_rightChangeCount;
        _rightChangeSize += row.right->Size;
        checkChangeFilesInFolder(row.right->Size);
    } else if (row.left && row.right) {
        ++_leftFileCount;
        _leftFileSize += row.left->Size;
        ++_rightFileCount;
        _rightFileSize += row.right->Size;
        if (row.left->Name == row.right->Name && row.left->Size == row.right->Size)
            return;
        checkChangeFilesInFolder(row.left->Size);
        ++_leftChangeCount;
        _leftChangeSize += row.left->Size;
        ++_rightChangeCount;
        _rightChangeSize += row.right->Size;
    }
}

void CompareStatistics::checkChangeFilesInFolder(qint64 size)
{
    if (_folderChangeCounts.isEmpty())
        return;
    _folderChangeCounts[_currentFolderIndex] += 1;
    _folderChangeSizes[_currentFolderIndex] += size;
}

void CompareStatistics::sortFolderList()
{
    _sortedCountList = ranked(_folderChangeCounts);
    _sortedSizeList = ranked(_folderChangeSizes);
}

std::optional<int> CompareStatistics::findIndexInSortedList(Ranking ranking, int p) const
{
    const QList<std::pair<int, qint64>>& list = sortedList(ranking);
    for (int k = 0; k < list.size(); ++k) {
        if (list[k].first == p)
            return k;
    }
    return std::nullopt;
}
