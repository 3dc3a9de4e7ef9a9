#pragma once

#include "core/compare/compare_item.h"
#include "core/compare/folder_comparator.h"
#include "core/model/file_item.h"
#include "ui/view/compare/compare_statistics.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class CompareFilterModel;
class CompareRowModel;
class SyncItemsInfo;

// What the comparison dialog shows and does, apart from its widgets: the rows of the current run as
// they arrive, the five filters and the sync direction, the selection and the moves through the rows,
// copies and deletes of the selected row as tracked rclone jobs, the figures of the statistics line and
// the folder finder. The rows reach the list through filterModel(), the rows the filters show of
// rowModel(), which holds them all and is changed incrementally.
class SyncFolderCompareDlgState : public QObject {
    Q_OBJECT
public:
    // What Delete will remove, for the question asked first. It stays bound to the row it was made
    // for: after that row has gone or changed (a new run, another delete) deleteSelected() refuses it.
    struct DeletePlan {
        int position = -1; // in _allItems
        CompareItem row;   // as it stood when asked
        int rowsSerial = 0;
        bool left = false;  // the left entry is deleted
        bool right = false; // the right entry is deleted
        bool isDir = false;
        QString name;      // the entry's name (a folder row's path below the root)
        int rowsBelow = 0; // rows of the folder's subtree listed below its row
    };

    explicit SyncFolderCompareDlgState(QObject* parent = nullptr);
    ~SyncFolderCompareDlgState() override;

    // Both sides' start folders: the calling panel's location on the left, the next panel's (skipping
    // an empty third one) on the right. Without a location of another panel apart from the left one,
    // the right side is not chosen (rightChosen()): it takes the left's remote, and no run starts until
    // a folder is picked for it. Creates the comparator for them.
    void initializeTabInfo(const SyncItemsInfo& info, int panelIndex);

    // A run: the rows of the two folders as the comparator delivers them. A newer run, Stop and the
    // end of the state end it; only the newest run adds rows.
    QCoro::Task<> startComparison();
    void stopComparison();

    // The filter of one row kind (not `none`: folder rows always show).
    bool isShown(FileComparisonType type) const;
    void toggleFilter(FileComparisonType type);
    // true: left to right (the comparator's view).
    void setSyncDirection(bool leftToRight);
    bool leftToRight() const { return _leftToRight; }

    // The selection, as an index into the visible rows. tapRow selects a row, or clears the selection
    // when the row is selected already.
    std::optional<int> selectedIndex() const { return _selectedIndex; }
    // The selected row's position in allItems(); none without a visible selected row.
    std::optional<int> selectedPosition() const;
    void setSelectedIndex(std::optional<int> index);
    void tapRow(int visibleIndex);
    void down();
    void up();
    void lowerFolder();
    void upperFolder();

    // The side's folder for the next run, kept as the picker lists it (locationPath). Picking the right
    // side's folder chooses it.
    void setLeftPath(const QString& path);
    void setRightPath(const QString& path);
    bool rightChosen() const { return _rightChosen; }
    // Both sides on one remote, one folder inside the other (or the same): the comparison reads the
    // inner folder on both sides, and a copy or delete there changes both.
    bool sidesOverlap() const;

    // Copies the selected row's entry to the other side (with everything in it for a folder) into the
    // folder there that corresponds to the entry's own, and fills that side of the row once rclone has
    // reported the copy done; a failed copy leaves the row as it was and sets failure().
    void copyToRight();
    void copyToLeft();
    // What Delete would remove for the selected row; none without a visible selected row.
    std::optional<DeletePlan> deletePlan() const;
    // Deletes what the plan names, when its row is still in place, and removes its rows once rclone has
    // reported every deletion done; when one fails the rows stay and failure() tells why.
    bool deleteSelected(const DeletePlan& plan);
    // Removes the row at `p`, and for a folder the rows of its whole subtree after it.
    void deleteItems(int p, bool isDir, const QString& name);

    // The folder finder.
    QString findMode() const { return _findMode; }
    void setFindMode(const QString& mode);
    void findLargest();
    void findSmallest();
    void findNextLarger();
    void findNextSmaller();
    std::optional<int> findIndexInSortedCountList(std::optional<int> selectedIndex) const;
    std::optional<int> findIndexInSortedSizeList(std::optional<int> selectedIndex) const;

    static FileItem makeFileItemFromCompactItem(const CompactFileItem& item, const QString& remote);
    // The folder on the other side that corresponds to the folder holding `entryPath` below `fromRoot`:
    // the entry's parent folder relative to that root, joined to `toRoot`. None when the entry does not
    // lie below `fromRoot`. Roots and paths are taken with or without leading slashes.
    static std::optional<QString> counterpartFolder(const QString& entryPath, const QString& fromRoot,
                                                    const QString& toRoot);

    const std::optional<QString>& leftRemote() const { return _leftRemote; }
    const std::optional<QString>& rightRemote() const { return _rightRemote; }
    const QString& leftPath() const { return _leftPath; }
    const QString& rightPath() const { return _rightPath; }
    const QList<CompareItem>& allItems() const { return _allItems; }
    int visibleCount() const;
    const CompareItem& visibleRow(int i) const { return _allItems[positionOfVisible(i)]; }
    int positionOfVisible(int i) const;
    bool isComparing() const { return _isComparing; }
    bool needsReload() const { return _needsReload; }
    // Why the last copy or delete that failed did not happen; empty until one fails, cleared by a run.
    const QString& failure() const { return _failure; }
    const CompareStatistics& statistics() const { return _stats; }
    // A comparison root could not be listed in the last run.
    bool leftRootUnreadable() const { return _leftRootUnreadable; }
    bool rightRootUnreadable() const { return _rightRootUnreadable; }
    FolderComparator* comparator() const { return _comparator.get(); }
    CompareRowModel* rowModel() const { return _model; }
    CompareFilterModel* filterModel() const { return _filter; }

Q_SIGNALS:
    // Anything shown outside the rows changed (buttons, figures, paths, the run's state).
    void changed();
    // The selection moved to this visible row by a move or the finder: bring it into view.
    void scrollToIndexRequested(int visibleIndex);
    // A run has ended (also by Stop), and the folder rankings are built.
    void comparisonFinished();

private:
    // Takes rows [from, to) of a delivered list (moved out of it).
    void appendRows(QList<CompareItem>& rows, qsizetype from, qsizetype to);
    void visibleRowChanged(int visibleIndex);
    void recomputeStatistics();
    void selectAndScroll(int visibleIndex);
    void selectPosition(int position);
    void copyTo(bool toRight);
    // Where the row that was `asked` about stands now, if it is still there unchanged.
    std::optional<int> positionOf(const CompareItem& asked) const;
    void copySettled(const CompareItem& asked, bool toRight, const CompactFileItem& copied);
    void showFailure(const QString& text);
    std::optional<int> findIndexInSortedList(CompareStatistics::Ranking ranking,
                                             std::optional<int> selectedIndex) const;
    CompareStatistics::Ranking ranking() const;
    void clearSelection();
    // One past the last row deleteItems(p, isDir, name) removes.
    int removalEnd(int p, bool isDir, const QString& name) const;

    std::optional<QString> _leftRemote;
    std::optional<QString> _rightRemote;
    QString _leftPath;
    QString _rightPath;
    QList<CompareItem> _allItems;
    std::unique_ptr<FolderComparator> _comparator;
    std::optional<int> _selectedIndex;
    bool _isComparing = false;
    bool _stopRequested = false;
    bool _needsReload = false;
    bool _leftToRight = true;
    bool _showCopyToRight = true;
    bool _showDelete = true;
    bool _showCopyToLeft = true;
    bool _showEqual = true;
    bool _showNotEqual = true;
    bool _rightChosen = false;
    bool _leftRootUnreadable = false;
    bool _rightRootUnreadable = false;
    // Whether the row received last is a folder row, which an unreadable notice then belongs to.
    bool _lastReceivedFolderRow = false;
    int _runSerial = 0;  // one more for every run: only the newest adds rows
    int _rowsSerial = 0; // one more for every run and every removal of rows: positions moved
    CompareStatistics _stats;
    QString _findMode = QStringLiteral("Size");
    QString _failure;
    CompareRowModel* _model;
    CompareFilterModel* _filter;
};
