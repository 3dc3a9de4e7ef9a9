#include "ui/view/compare/sync_folder_compare_dlg_state.h"

#include "core/async/on_worker.h"
#include "core/controller/files/file_operation.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/model/sync_items_info.h"
#include "core/model/sync_job_settings.h"
#include "core/paths/rclone_path.h"
#include "ui/view/compare/compare_filter_model.h"
#include "ui/view/compare/compare_row_model.h"

#include <QCoroTimer>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Whether `path` is the folder `folder` or lies below it (both without leading slashes); "" holds all.
bool liesIn(const QString& path, const QString& folder)
{
    return folder.isEmpty() || path == folder || path.startsWith(folder + u'/');
}

bool hasFolder(const CompareItem& row)
{
    return row.isDir || (row.left && row.left->IsDir) || (row.right && row.right->IsDir);
}

// Rows taken in per turn of the event loop: a level of 100,000 files is shown over many short turns, so
// the window keeps answering while it fills.
constexpr qsizetype kRowsPerTurn = 4000;

// Freeing 100,000 rows (a dozen strings each) holds a thread for tens of milliseconds: big lists are
// freed on a worker, so closing the dialog or starting a new run does not freeze the window.
void release(QList<CompareItem>&& rows)
{
    if (rows.size() < kRowsPerTurn) {
        rows = {};
        return;
    }
    QThreadPool::globalInstance()->start([doomed = std::move(rows)]() mutable { doomed = {}; });
}

// Empty room for `capacity` rows, its memory already touched. Fresh memory costs a page fault per 4 KB
// at first touch: growing a list of 100,000 rows (30 MB) on the interface thread would hold it for the
// whole copy and all those faults.
QList<CompareItem> roomFor(qsizetype capacity)
{
    QList<CompareItem> room;
    room.reserve(capacity);
    std::memset(static_cast<void*>(room.data()), 0, size_t(capacity) * sizeof(CompareItem));
    return room;
}

} // namespace

SyncFolderCompareDlgState::SyncFolderCompareDlgState(QObject* parent)
    : QObject(parent), _model(new CompareRowModel(this, this)), _filter(new CompareFilterModel(this, this))
{
    _filter->setSourceModel(_model);
}

SyncFolderCompareDlgState::~SyncFolderCompareDlgState()
{
    // A run still waiting for a listing ends there: the comparator's sequences ask for nothing more.
    ++_runSerial;
    // The list lets go of the filtered rows first, while the rows they read are still here.
    delete std::exchange(_filter, nullptr);
    release(std::move(_allItems));
}

void SyncFolderCompareDlgState::initializeTabInfo(const SyncItemsInfo& info, int panelIndex)
{
    const int count = info.viewCount;
    const auto at = [&](int index) {
        return index >= 0 && index < count && index < int(info.panels.size()) ? info.panels[index] : SyncInfo();
    };
    const SyncInfo current = at(panelIndex);
    SyncInfo other;
    if (count > 0) {
        other = at(((panelIndex + 1) % count + count) % count);
        if (count == 3 && other.remote.isEmpty())
            other = at(((panelIndex + 2) % 3 + 3) % 3);
    }
    appLogDebug(u"currentTab.remoteName = "_s + current.remote);
    appLogDebug(u"currentTab.path = "_s + current.path);
    appLogDebug(u"otherTab.remoteName = "_s + other.remote);
    appLogDebug(u"otherTab.path = "_s + other.path);
    if (!current.remote.isEmpty())
        _leftRemote = deleteColonInString(current.remote);
    _leftPath = current.path;
    // Another pane's own location is the right side. Without one (a pane without a location, a single
    // pane) the right side is left for the user to choose on the left's remote: its root, or the left
    // folder itself, would hold the left folder, and the comparison would walk the whole remote.
    const bool otherPane = count > 1;
    if (otherPane && !other.remote.isEmpty() &&
        !SyncJobSettings::locationsOverlap(current.remote, current.path, other.remote, other.path)) {
        _rightRemote = deleteColonInString(other.remote);
        _rightPath = other.path;
        _rightChosen = true;
    } else {
        _rightRemote = _leftRemote;
        _rightChosen = false;
    }
    _comparator = std::make_unique<FolderComparator>(_leftRemote.value_or(QString()), _leftPath,
                                                     _rightRemote.value_or(QString()), _rightPath);
}

// --- a run ---

QCoro::Task<> SyncFolderCompareDlgState::startComparison()
{
    if (!_comparator || !_rightChosen)
        co_return;
    QPointer<SyncFolderCompareDlgState> self(this);
    const int serial = ++_runSerial;
    ++_rowsSerial;
    _failure.clear(); // the new run shows what is there
    _isComparing = true;
    _stopRequested = false;
    _needsReload = false;
    _leftToRight = true;
    _showCopyToRight = _showDelete = _showCopyToLeft = _showEqual = _showNotEqual = true;
    _comparator->reset();
    _stats.reset();
    _leftRootUnreadable = _rightRootUnreadable = false;
    _lastReceivedFolderRow = false;
    clearSelection();
    _model->beginReset();
    release(std::exchange(_allItems, {}));
    _model->endReset();
    Q_EMIT changed();

    _comparator->setFolderPath(_leftPath, _rightPath);
    const QString left = _leftPath;
    const QString right = _rightPath;
    auto sequence = _comparator->compareFolders(left, right);
    for (auto it = co_await sequence.begin(); it != sequence.end(); co_await ++it) {
        // A newer run (or the end of the dialog) owns the rows now: leaving drops the sequence.
        if (!self || serial != _runSerial)
            co_return;
        if (_stopRequested)
            break;
        QList<CompareItem> rows = std::move(*it);
        for (qsizetype from = 0; from < rows.size(); from += kRowsPerTurn) {
            if (from > 0) {
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                if (!self || serial != _runSerial) {
                    release(std::move(rows));
                    co_return;
                }
                // Rows already shown stay; the rest of the list is dropped.
                if (_stopRequested)
                    break;
            }
            const qsizetype to = std::min(rows.size(), from + kRowsPerTurn);
            if (_allItems.size() + (to - from) > _allItems.capacity() &&
                _allItems.size() + rows.size() >= kRowsPerTurn) {
                // Room for this list and more, prepared on a worker; the rows then move over.
                const qsizetype capacity = std::max(_allItems.capacity() * 2, _allItems.size() + rows.size() - from);
                QList<CompareItem> room = co_await onWorker<QList<CompareItem>>(roomFor, capacity);
                if (!self || serial != _runSerial) {
                    release(std::move(rows));
                    co_return;
                }
                if (_stopRequested)
                    break;
                if (_allItems.size() + (to - from) <= room.capacity()) {
                    room.append(std::move(_allItems));
                    release(std::exchange(_allItems, std::move(room)));
                }
            }
            appendRows(rows, from, to);
        }
        release(std::move(rows));
        if (_stopRequested)
            break;
    }
    if (!self || serial != _runSerial)
        co_return;
    _stats.sortFolderList();
    _isComparing = false;
    Q_EMIT changed();
    Q_EMIT comparisonFinished();
}

void SyncFolderCompareDlgState::stopComparison()
{
    if (_comparator)
        _comparator->setStop(true);
    _stopRequested = true;
    _isComparing = false;
    Q_EMIT changed();
}

void SyncFolderCompareDlgState::appendRows(QList<CompareItem>& rows, qsizetype from, qsizetype to)
{
    const int first = int(_allItems.size());
    const auto arriving = std::count_if(rows.cbegin() + from, rows.cbegin() + to,
                                        [](const CompareItem& row) { return !row.isUnreadableNotice(); });
    if (arriving > 0)
        _model->beginAppend(int(arriving));
    bool markedEarlierRow = false; // a notice marked the row that ended the list before these
    for (qsizetype i = from; i < to; ++i) {
        CompareItem& row = rows[i];
        if (row.isUnreadableNotice()) {
            // It belongs to the folder row received just before it, or to the roots.
            if (_lastReceivedFolderRow && !_allItems.isEmpty()) {
                _allItems.last().leftUnreadable |= row.leftUnreadable;
                _allItems.last().rightUnreadable |= row.rightUnreadable;
                markedEarlierRow |= _allItems.size() == first;
            } else {
                _leftRootUnreadable |= row.leftUnreadable;
                _rightRootUnreadable |= row.rightUnreadable;
            }
            _stats.account(row, -1);
            _lastReceivedFolderRow = false;
            continue;
        }
        // Later rows follow the direction and the filters in force.
        if (!_leftToRight)
            row.changeSyncDirection(false);
        row.visible = row.type == FileComparisonType::none || isShown(row.type);
        const int p = int(_allItems.size());
        _stats.account(row, p);
        _lastReceivedFolderRow = hasFolder(row);
        _allItems.append(std::move(row));
    }
    if (arriving > 0)
        _model->endAppend();
    if (markedEarlierRow)
        _model->rowChangedAt(first - 1);
    Q_EMIT changed();
}

void SyncFolderCompareDlgState::recomputeStatistics()
{
    _stats.reset();
    if (_leftRootUnreadable || _rightRootUnreadable)
        _stats.account(CompareItem::unreadableNotice(_leftRootUnreadable, _rightRootUnreadable), -1);
    for (int p = 0; p < _allItems.size(); ++p)
        _stats.account(_allItems[p], p);
    // The rankings hold positions: they follow every change, so the finder never picks a row that slid
    // into a ranked place. While a run goes on they are built when it ends.
    if (!_isComparing)
        _stats.sortFolderList();
}

// --- filters and direction ---

bool SyncFolderCompareDlgState::isShown(FileComparisonType type) const
{
    switch (type) {
    case FileComparisonType::copyToRight:
        return _showCopyToRight;
    case FileComparisonType::delete_:
        return _showDelete;
    case FileComparisonType::copyToLeft:
        return _showCopyToLeft;
    case FileComparisonType::equal:
        return _showEqual;
    case FileComparisonType::notEqual:
        return _showNotEqual;
    case FileComparisonType::none:
        return true;
    }
    return true;
}

void SyncFolderCompareDlgState::toggleFilter(FileComparisonType type)
{
    bool* flag = nullptr;
    switch (type) {
    case FileComparisonType::copyToRight:
        flag = &_showCopyToRight;
        break;
    case FileComparisonType::delete_:
        flag = &_showDelete;
        break;
    case FileComparisonType::copyToLeft:
        flag = &_showCopyToLeft;
        break;
    case FileComparisonType::equal:
        flag = &_showEqual;
        break;
    case FileComparisonType::notEqual:
        flag = &_showNotEqual;
        break;
    case FileComparisonType::none:
        return;
    }
    clearSelection();
    // One pass over all rows, where refiltering would announce every run of rows that came or went on
    // its own, each costing the list a pass of its own.
    _model->beginReset();
    *flag = !*flag;
    for (CompareItem& row : _allItems) {
        if (row.type == type)
            row.visible = *flag;
    }
    _model->endReset();
    Q_EMIT changed();
}

void SyncFolderCompareDlgState::setSyncDirection(bool leftToRight)
{
    if (leftToRight == _leftToRight)
        return;
    clearSelection();
    // Kinds changed under every one-sided row: the rows are drawn anew (visibility stays per row).
    _model->beginReset();
    _leftToRight = leftToRight;
    for (CompareItem& row : _allItems)
        row.changeSyncDirection(leftToRight);
    _model->endReset();
    Q_EMIT changed();
}

// --- selection and moves ---

void SyncFolderCompareDlgState::setSelectedIndex(std::optional<int> index)
{
    if (index == _selectedIndex)
        return;
    const std::optional<int> before = _selectedIndex;
    _selectedIndex = index;
    if (before)
        visibleRowChanged(*before);
    if (index)
        visibleRowChanged(*index);
    Q_EMIT changed();
}

void SyncFolderCompareDlgState::visibleRowChanged(int visibleIndex)
{
    if (visibleIndex >= 0 && visibleIndex < visibleCount())
        _model->rowChangedAt(positionOfVisible(visibleIndex));
}

int SyncFolderCompareDlgState::visibleCount() const
{
    return _filter ? _filter->rowCount() : 0;
}

int SyncFolderCompareDlgState::positionOfVisible(int i) const
{
    return _filter->positionOf(i);
}

void SyncFolderCompareDlgState::clearSelection()
{
    setSelectedIndex(std::nullopt);
}

void SyncFolderCompareDlgState::tapRow(int visibleIndex)
{
    if (visibleIndex < 0 || visibleIndex >= visibleCount())
        return;
    setSelectedIndex(_selectedIndex == visibleIndex ? std::nullopt : std::optional<int>(visibleIndex));
}

void SyncFolderCompareDlgState::selectAndScroll(int visibleIndex)
{
    setSelectedIndex(visibleIndex);
    Q_EMIT scrollToIndexRequested(visibleIndex);
}

void SyncFolderCompareDlgState::down()
{
    const int n = visibleCount();
    if (n == 0)
        return;
    if (!_selectedIndex)
        selectAndScroll(0);
    else if (*_selectedIndex >= 0 && *_selectedIndex < n - 1)
        selectAndScroll(*_selectedIndex + 1);
}

void SyncFolderCompareDlgState::up()
{
    const int n = visibleCount();
    if (n == 0)
        return;
    if (!_selectedIndex)
        selectAndScroll(n - 1);
    else if (*_selectedIndex >= 1 && *_selectedIndex < n)
        selectAndScroll(*_selectedIndex - 1);
}

void SyncFolderCompareDlgState::lowerFolder()
{
    const int n = visibleCount();
    if (n == 0 || (_selectedIndex && *_selectedIndex >= n))
        return;
    for (int i = _selectedIndex ? *_selectedIndex + 1 : 0; i < n; ++i) {
        if (hasFolder(visibleRow(i))) {
            selectAndScroll(i);
            return;
        }
    }
}

void SyncFolderCompareDlgState::upperFolder()
{
    const int n = visibleCount();
    if (n == 0 || (_selectedIndex && *_selectedIndex >= n))
        return;
    for (int i = _selectedIndex ? *_selectedIndex - 1 : n - 1; i >= 0; --i) {
        if (hasFolder(visibleRow(i))) {
            selectAndScroll(i);
            return;
        }
    }
}

std::optional<int> SyncFolderCompareDlgState::selectedPosition() const
{
    if (!_selectedIndex || *_selectedIndex < 0 || *_selectedIndex >= visibleCount())
        return std::nullopt;
    return positionOfVisible(*_selectedIndex);
}

void SyncFolderCompareDlgState::setLeftPath(const QString& path)
{
    _leftPath = locationPath(_leftRemote.value_or(QString()), path);
    Q_EMIT changed();
}

void SyncFolderCompareDlgState::setRightPath(const QString& path)
{
    _rightPath = locationPath(_rightRemote.value_or(QString()), path);
    _rightChosen = true;
    Q_EMIT changed();
}

bool SyncFolderCompareDlgState::sidesOverlap() const
{
    return _rightChosen && _leftRemote && _rightRemote &&
           SyncJobSettings::locationsOverlap(*_leftRemote, _leftPath, *_rightRemote, _rightPath);
}

// --- copies and deletes ---

namespace {

// A name too long for the status line keeps its start and end, so rclone's reason after it still shows.
QString shortName(const QString& name)
{
    constexpr int kKept = 48;
    if (name.size() <= kKept)
        return name;
    return name.left(kKept / 2) + u"\u2026"_s + name.right(kKept / 2 - 1);
}

} // namespace

FileItem SyncFolderCompareDlgState::makeFileItemFromCompactItem(const CompactFileItem& item, const QString& remote)
{
    const FileItem parent(true, QString(), QString(), QString(), item.Remote, -1, {.id = QString(), .remote = remote});
    FileItem out(item.IsDir, QString(), item.ModTime, item.Name, item.Path, item.Size,
                 {.id = item.ID, .remote = remote});
    out.setParent(parent);
    return out;
}

std::optional<QString> SyncFolderCompareDlgState::counterpartFolder(const QString& entryPath, const QString& fromRoot,
                                                                    const QString& toRoot)
{
    const QString path = withoutLeadingSlashes(entryPath);
    const QString from = withoutLeadingSlashes(fromRoot);
    if (!liesIn(path, from) || path == from)
        return std::nullopt;
    const QString relative = from.isEmpty() ? path : path.mid(from.size() + 1);
    return joinPath(withoutLeadingSlashes(toRoot), getParentPath(relative));
}

void SyncFolderCompareDlgState::copyToRight()
{
    copyTo(true);
}

void SyncFolderCompareDlgState::copyToLeft()
{
    copyTo(false);
}

void SyncFolderCompareDlgState::copyTo(bool toRight)
{
    const std::optional<int> p = selectedPosition();
    if (!p)
        return;
    CompareItem& row = _allItems[*p];
    const std::optional<CompactFileItem>& from = toRight ? row.left : row.right;
    if (!from)
        return;
    const QString fromRemote = (toRight ? _leftRemote : _rightRemote).value_or(QString());
    const QString toRemote = (toRight ? _rightRemote : _leftRemote).value_or(QString());
    const std::optional<QString> targetPath =
        counterpartFolder(from->Path, toRight ? _leftPath : _rightPath, toRight ? _rightPath : _leftPath);
    if (!targetPath) {
        appLogWarning(u"Not copied: "_s + from->Path + u" does not lie in the compared folder"_s);
        return;
    }
    // A folder row's Name is its path below the root; the copy takes the entry's own name.
    const QString name = pathBaseName(withoutLeadingSlashes(from->Path));
    FileItem source = makeFileItemFromCompactItem(*from, fromRemote);
    source.setName(name);
    const FileItem target(true, QString(), QString(), pathBaseName(*targetPath), *targetPath, -1,
                          {.id = QString(), .remote = toRemote});
    CompactFileItem copied{QString(),  from->Name, from->IsDir, from->Size, from->ModTime, joinPath(*targetPath, name),
                           *targetPath};
    // The row shows the copy only once rclone has made it: a copy the destination refused (a name too
    // long for it, a folder it may not write) must not read as equal.
    QPointer<SyncFolderCompareDlgState> self(this);
    const CompareItem asked = row;
    const FileOperation::ItemOutcome outcome = [self, asked, toRight, copied](const FileItem& item, bool done,
                                                                              const QString& error) {
        if (!self)
            return;
        if (done)
            self->copySettled(asked, toRight, copied);
        else
            self->showFailure(AppLocalizations::of().compareCopyFailed(
                shortName(item.name()), error.isEmpty() ? AppLocalizations::of().compareSeeJobLog() : error));
    };
    FileOperation::copyFileItems({source}, target, outcome);
    _needsReload = true;
    clearSelection();
    _model->beginReset();
    _model->endReset();
    Q_EMIT changed();
}

std::optional<int> SyncFolderCompareDlgState::positionOf(const CompareItem& asked) const
{
    for (int q = 0; q < _allItems.size(); ++q) {
        const CompareItem& row = _allItems[q];
        if (row.left == asked.left && row.right == asked.right && row.isDir == asked.isDir)
            return q;
    }
    return std::nullopt;
}

void SyncFolderCompareDlgState::copySettled(const CompareItem& asked, bool toRight, const CompactFileItem& copied)
{
    // A run since has listed the truth already.
    const std::optional<int> p = positionOf(asked);
    if (!p)
        return;
    _model->beginReset();
    CompareItem& row = _allItems[*p];
    (toRight ? row.right : row.left) = copied;
    if (!row.isDir)
        row.type = FileComparisonType::equal;
    // The row may now be of a kind the filters hide.
    row.visible = row.type == FileComparisonType::none || isShown(row.type);
    _model->endReset();
    recomputeStatistics();
    Q_EMIT changed();
}

void SyncFolderCompareDlgState::showFailure(const QString& text)
{
    appLogWarning(text);
    _failure = text;
    Q_EMIT changed();
}

std::optional<SyncFolderCompareDlgState::DeletePlan> SyncFolderCompareDlgState::deletePlan() const
{
    const std::optional<int> p = selectedPosition();
    if (!p)
        return std::nullopt;
    const CompareItem& row = _allItems[*p];
    DeletePlan plan{*p, row, _rowsSerial, row.left.has_value(), row.right.has_value(), false, QString(), 0};
    const CompactFileItem& entry = row.left ? *row.left : *row.right;
    plan.isDir = entry.IsDir;
    plan.name = entry.Name;
    if (plan.isDir)
        plan.rowsBelow = removalEnd(*p, true, entry.Name) - *p - 1;
    return plan;
}

bool SyncFolderCompareDlgState::deleteSelected(const DeletePlan& plan)
{
    // The row asked about must still stand where it stood, unchanged.
    if (plan.rowsSerial != _rowsSerial || plan.position < 0 || plan.position >= _allItems.size())
        return false;
    const CompareItem& row = _allItems[plan.position];
    if (row.left != plan.row.left || row.right != plan.row.right || row.isDir != plan.row.isDir)
        return false;
    QList<FileItem> items;
    if (plan.left && row.left)
        items.append(makeFileItemFromCompactItem(*row.left, _leftRemote.value_or(QString())));
    if (plan.right && row.right)
        items.append(makeFileItemFromCompactItem(*row.right, _rightRemote.value_or(QString())));
    if (items.isEmpty())
        return false;
    // The rows go once rclone has deleted every entry of the row; one it could not delete leaves them.
    struct Pending {
        qsizetype open;
        bool allDone = true;
    };
    auto pending = std::make_shared<Pending>(Pending{items.size()});
    QPointer<SyncFolderCompareDlgState> self(this);
    const CompareItem asked = row;
    const bool isDir = plan.isDir;
    const QString name = plan.name;
    const FileOperation::ItemOutcome outcome = [self, pending, asked, isDir, name](const FileItem& item, bool done,
                                                                                   const QString& error) {
        pending->allDone = pending->allDone && done;
        const bool last = --pending->open == 0;
        if (!self)
            return;
        if (!done)
            self->showFailure(AppLocalizations::of().compareDeleteFailed(
                shortName(item.name()), error.isEmpty() ? AppLocalizations::of().compareSeeJobLog() : error));
        if (!last || !pending->allDone)
            return;
        if (const std::optional<int> p = self->positionOf(asked)) {
            self->deleteItems(*p, isDir, name);
            Q_EMIT self->changed();
        }
    };
    if (items.size() == 1)
        FileOperation::deleteFileItem(items.first(), outcome);
    else
        FileOperation::deleteFileItems(items, outcome);
    _needsReload = true;
    Q_EMIT changed();
    return true;
}

int SyncFolderCompareDlgState::removalEnd(int p, bool isDir, const QString& name) const
{
    if (p < 0 || p >= _allItems.size())
        return p;
    if (!isDir)
        return p + 1;
    // The folder's own path on each side; under an empty root that is the name alone.
    const QString leftFolder = joinPath(withoutLeadingSlashes(_leftPath), name);
    const QString rightFolder = joinPath(withoutLeadingSlashes(_rightPath), name);
    const auto inFolder = [](const std::optional<CompactFileItem>& e, const QString& folder) {
        return e && e->IsDir && liesIn(withoutLeadingSlashes(e->Path), folder) && !folder.isEmpty();
    };
    int q = p;
    for (; q < _allItems.size(); ++q) {
        const CompareItem& row = _allItems[q];
        // A file row after the folder's row is one of its subtree's (pre-order delivery); the next
        // folder row outside the folder ends it.
        if (!hasFolder(row))
            continue;
        if (inFolder(row.left, leftFolder) || inFolder(row.right, rightFolder))
            continue;
        break;
    }
    return q;
}

void SyncFolderCompareDlgState::deleteItems(int p, bool isDir, const QString& name)
{
    const int end = removalEnd(p, isDir, name);
    if (end <= p)
        return;
    clearSelection();
    _model->beginReset();
    _allItems.remove(p, end - p);
    _model->endReset();
    ++_rowsSerial; // positions after p moved: plans made before are void
    recomputeStatistics();
    Q_EMIT changed();
}

// --- the folder finder ---

CompareStatistics::Ranking SyncFolderCompareDlgState::ranking() const
{
    return _findMode == u"Count"_s ? CompareStatistics::Ranking::count : CompareStatistics::Ranking::size;
}

void SyncFolderCompareDlgState::setFindMode(const QString& mode)
{
    if (mode != u"Size"_s && mode != u"Count"_s)
        return;
    _findMode = mode;
    Q_EMIT changed();
}

void SyncFolderCompareDlgState::selectPosition(int position)
{
    if (position < 0 || position >= _allItems.size())
        return;
    const int index = _filter->rowAtOrBefore(position);
    if (index < 0)
        return;
    selectAndScroll(index);
}

void SyncFolderCompareDlgState::findLargest()
{
    const auto& list = _stats.sortedList(ranking());
    if (!list.isEmpty())
        selectPosition(list.last().first);
}

void SyncFolderCompareDlgState::findSmallest()
{
    const auto& list = _stats.sortedList(ranking());
    if (!list.isEmpty())
        selectPosition(list.first().first);
}

void SyncFolderCompareDlgState::findNextLarger()
{
    const auto& list = _stats.sortedList(ranking());
    if (!_selectedIndex || list.isEmpty())
        return;
    const std::optional<int> k = findIndexInSortedList(ranking(), _selectedIndex);
    if (k && *k + 1 < list.size())
        selectPosition(list[*k + 1].first);
}

void SyncFolderCompareDlgState::findNextSmaller()
{
    const auto& list = _stats.sortedList(ranking());
    if (!_selectedIndex || list.isEmpty())
        return;
    const std::optional<int> k = findIndexInSortedList(ranking(), _selectedIndex);
    if (k && *k > 0)
        selectPosition(list[*k - 1].first);
}

std::optional<int> SyncFolderCompareDlgState::findIndexInSortedList(CompareStatistics::Ranking which,
                                                                    std::optional<int> selectedIndex) const
{
    int j = 0;
    if (selectedIndex && *selectedIndex >= 0 && *selectedIndex < visibleCount())
        j = positionOfVisible(*selectedIndex);
    return _stats.findIndexInSortedList(which, j);
}

std::optional<int> SyncFolderCompareDlgState::findIndexInSortedCountList(std::optional<int> selectedIndex) const
{
    return findIndexInSortedList(CompareStatistics::Ranking::count, selectedIndex);
}

std::optional<int> SyncFolderCompareDlgState::findIndexInSortedSizeList(std::optional<int> selectedIndex) const
{
    return findIndexInSortedList(CompareStatistics::Ranking::size, selectedIndex);
}
