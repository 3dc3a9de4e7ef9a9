#include "core/compare/folder_comparator.h"

#include "core/async/next_emission.h"
#include "core/async/on_worker.h"
#include "core/controller/files/fetch_child_file_items.h"
#include "core/paths/rclone_path.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

namespace {

// The signal a sequence waits on for one step. It lives in the sequence's frame: when the consumer drops
// the sequence mid-step, the signal goes with it and the step finishes alone, into nothing. (Awaiting
// the step's task directly would leave that task to resume a frame that no longer exists.)
class StepDone : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done();
};

template <typename T>
QCoro::Task<> handOver(QCoro::Task<T> step, QPointer<StepDone> signal, std::shared_ptr<std::optional<T>> out)
{
    T value = co_await std::move(step);
    if (!signal)
        co_return;
    *out = std::move(value);
    Q_EMIT signal->done();
}

template <typename T> class DetachedStep {
public:
    explicit DetachedStep(QCoro::Task<T> step) { handOver(std::move(step), QPointer<StepDone>(&_signal), _out); }
    bool isDone() const { return _out->has_value(); }
    // Waited for in the sequence's frame itself: qCoro would wait in a task of its own, left behind for
    // good when a dropped sequence takes the signal with it.
    auto wait(std::chrono::milliseconds bound) { return NextEmission(&_signal, &StepDone::done, bound); }
    T take() { return std::move(**_out); }

private:
    StepDone _signal;
    std::shared_ptr<std::optional<T>> _out = std::make_shared<std::optional<T>>();
};

QList<CompactFileItem> toCompact(const QList<FileItem>& items, const QString& listedPath)
{
    QList<CompactFileItem> out;
    out.reserve(items.size());
    for (const FileItem& item : items)
        out.append(CompactFileItem::fromFileItem(item, listedPath));
    return out;
}

QString join(const QString& parent, const QString& name)
{
    return parent.isEmpty() ? name : parent + u'/' + name;
}

// The places of the entries to compare, by their ID in first-seen order: an ID seen again replaces the
// entry in its first place. Only places are kept, so no entry is copied.
QList<qsizetype> uniqueById(const QList<CompactFileItem>& entries)
{
    QList<qsizetype> out;
    out.reserve(entries.size());
    QHash<QString, qsizetype> slotOf; // slot in `out` + 1, so that 0 means "not seen"
    slotOf.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        qsizetype& slot = slotOf[entries[i].ID];
        if (slot) {
            out[slot - 1] = i;
        } else {
            out.append(i);
            slot = out.size();
        }
    }
    return out;
}

// Folders by name in first-seen order, a later folder of a name replacing the earlier one.
void rememberFolder(QList<FolderComparator::LevelComparison::Folder>& folders, QHash<QString, qsizetype>& placeOf,
                    const CompactFileItem& e, bool leftSide)
{
    qsizetype& place = placeOf[e.Name];
    if (!place) {
        folders.append({e.Name, std::nullopt, std::nullopt});
        place = folders.size();
    }
    (leftSide ? folders[place - 1].left : folders[place - 1].right) = e;
}

} // namespace

FolderComparator::FolderComparator(QString srcRemote, QString srcPath, QString dstRemote, QString dstPath)
    : _s(std::make_shared<State>(State{std::move(srcRemote), std::move(srcPath), std::move(dstRemote),
                                       std::move(dstPath), false, kLevelBound}))
{
}

FolderComparator::~FolderComparator()
{
    // A sequence still held somewhere asks rclone for nothing more.
    _s->stop = true;
}

void FolderComparator::setFolderPath(const QString& leftRoot, const QString& rightRoot)
{
    _s->srcPath = leftRoot;
    _s->dstPath = rightRoot;
}

QCoro::Task<QList<CompactFileItem>> FolderComparator::fetchFileList(QString remote, QString path)
{
    std::optional<QList<CompactFileItem>> entries = co_await listSide(_s, std::move(remote), std::move(path));
    if (!entries)
        co_return QList<CompactFileItem>();
    co_return std::move(*entries);
}

QCoro::Task<std::optional<QList<CompactFileItem>>> FolderComparator::listSide(std::shared_ptr<const State> state,
                                                                              QString remote, QString path)
{
    if (state->stop)
        co_return QList<CompactFileItem>();
    // rclone's bucket back ends (memory, S3 and the like) refuse a listing path that begins with a slash
    // ("bucket or container name is needed in remote"), and no back end needs one.
    const QString listed = withoutLeadingSlashes(path);
    const FileItem folder(true, QString(), QString(), QString(), listed, -1, {.id = QString(), .remote = remote});
    FileItemListing listing = co_await fetchChildFileItems(folder, false);
    if (!listing.ok())
        co_return std::nullopt;
    // A big listing is converted, and its FileItems freed, on a worker thread.
    if (listing.items.size() >= kMatchInBackgroundFrom)
        co_return co_await onWorker<QList<CompactFileItem>>(toCompact, std::move(listing.items), listed);
    co_return toCompact(listing.items, listed);
}

QCoro::Task<FolderComparator::LevelComparison> FolderComparator::compareOneLevel(std::shared_ptr<const State> s,
                                                                                 std::optional<QString> left,
                                                                                 std::optional<QString> right)
{
    // Both sides are asked for at once (none once a stop is asked for: listSide returns at once): rclone
    // lists them side by side, so a level takes about as long as its slower listing, not as both together.
    using Listing = QCoro::Task<std::optional<QList<CompactFileItem>>>;
    std::optional<Listing> leftListing;
    std::optional<Listing> rightListing;
    if (left)
        leftListing.emplace(listSide(s, s->srcRemote, *left));
    if (right)
        rightListing.emplace(listSide(s, s->dstRemote, *right));
    std::optional<QList<CompactFileItem>> leftEntries = QList<CompactFileItem>();
    if (leftListing)
        leftEntries = co_await std::move(*leftListing);
    std::optional<QList<CompactFileItem>> rightEntries = QList<CompactFileItem>();
    if (rightListing)
        rightEntries = co_await std::move(*rightListing);
    if (s->stop)
        co_return {};
    if (!leftEntries || !rightEntries) {
        LevelComparison unreadable;
        unreadable.leftUnreadable = !leftEntries;
        unreadable.rightUnreadable = !rightEntries;
        co_return unreadable;
    }
    if (leftEntries->size() + rightEntries->size() < kMatchInBackgroundFrom)
        co_return compareLevel(*leftEntries, *rightEntries);
    // (Handed to the worker as arguments, not captured by a lambda in the co_await: the GCC 12 rule,
    // ARCHITECTURE.md.)
    co_return co_await onWorker<LevelComparison>(&FolderComparator::compareLevel, std::move(*leftEntries),
                                                 std::move(*rightEntries));
}

QCoro::AsyncGenerator<QList<CompareItem>> FolderComparator::compareFolders(std::optional<QString> left,
                                                                           std::optional<QString> right)
{
    return compareLevels(_s, std::move(left), std::move(right));
}

QCoro::AsyncGenerator<QList<CompareItem>>
FolderComparator::compareLevels(std::shared_ptr<State> s, std::optional<QString> left, std::optional<QString> right)
{
    if (s->stop)
        co_return;
    DetachedStep<LevelComparison> step(compareOneLevel(s, left, right));
    if (!step.isDone() && !co_await step.wait(s->levelBound)) {
        // The step goes on alone and ends into nothing; what it would have found is not known, so
        // neither side may be shown as compared.
        if (s->stop)
            co_return;
        QList<CompareItem> notice;
        notice.append(CompareItem::unreadableNotice(true, true));
        co_yield std::move(notice);
        co_return;
    }
    LevelComparison level = step.take();
    // What was listed while a stop was asked for is not compared.
    if (s->stop)
        co_return;
    if (level.leftUnreadable || level.rightUnreadable) {
        QList<CompareItem> notice;
        notice.append(CompareItem::unreadableNotice(level.leftUnreadable, level.rightUnreadable));
        co_yield std::move(notice);
        co_return;
    }
    if (!level.fileRows.isEmpty()) {
        co_yield std::move(level.fileRows);
        level.fileRows = {}; // a consumer that copied the list may change it without a deep copy
    }

    for (LevelComparison::Folder& folder : level.folders) {
        std::optional<QString> subLeft;
        std::optional<QString> subRight;
        if (folder.left) {
            folder.left->Name = relativeName(folder.left->Path, withoutLeadingSlashes(s->srcPath));
            subLeft = join(*left, folder.name);
        }
        if (folder.right) {
            folder.right->Name = relativeName(folder.right->Path, withoutLeadingSlashes(s->dstPath));
            subRight = join(*right, folder.name);
        }
        QList<CompareItem> folderRow;
        folderRow.append(CompareItem(std::move(folder.left), std::move(folder.right), true));
        co_yield std::move(folderRow);
        auto below = compareLevels(s, std::move(subLeft), std::move(subRight));
        for (auto it = co_await below.begin(); it != below.end(); co_await ++it)
            co_yield std::move(*it);
    }
}

FolderComparator::LevelComparison FolderComparator::compareLevel(const QList<CompactFileItem>& left,
                                                                 const QList<CompactFileItem>& right)
{
    const QList<qsizetype> leftOrder = uniqueById(left);
    const QList<qsizetype> rightOrder = uniqueById(right);
    LevelComparison out;
    out.fileRows.reserve(leftOrder.size() + rightOrder.size());
    QHash<QString, qsizetype> folderPlace;

    // The right files of each name: the first one, the first whose size differs from it, and for the
    // later ones the first of each size; enough to find the first of another and of the same size as
    // any left file without walking the name's files again.
    struct NameFiles {
        qsizetype first = -1;
        qsizetype firstOtherSize = -1;
    };
    QHash<QString, NameFiles> rightFiles;
    QHash<std::pair<QString, qint64>, qsizetype> laterOfSize;
    rightFiles.reserve(rightOrder.size());
    for (const qsizetype i : rightOrder) {
        const CompactFileItem& e = right[i];
        if (e.IsDir)
            continue;
        NameFiles& files = rightFiles[e.Name];
        if (files.first < 0) {
            files.first = i;
            continue;
        }
        if (files.firstOtherSize < 0 && right[files.first].Size != e.Size)
            files.firstOtherSize = i;
        const std::pair<QString, qint64> key(e.Name, e.Size);
        if (!laterOfSize.contains(key))
            laterOfSize.insert(key, i);
    }

    QSet<QString> leftFileNames;
    leftFileNames.reserve(leftOrder.size());
    for (const qsizetype i : leftOrder) {
        const CompactFileItem& e = left[i];
        if (e.IsDir) {
            rememberFolder(out.folders, folderPlace, e, true);
            continue;
        }
        leftFileNames.insert(e.Name);
        const auto files = rightFiles.constFind(e.Name);
        if (files == rightFiles.cend()) {
            out.fileRows.append(CompareItem(e, std::nullopt));
            continue;
        }
        const bool firstSameSize = right[files->first].Size == e.Size;
        const qsizetype otherSize = firstSameSize ? files->firstOtherSize : files->first;
        const qsizetype sameSize = firstSameSize ? files->first : laterOfSize.value({e.Name, e.Size}, -1);
        if (otherSize >= 0)
            out.fileRows.append(CompareItem(e, right[otherSize]));
        if (sameSize >= 0)
            out.fileRows.append(CompareItem(e, right[sameSize]));
    }
    for (const qsizetype i : rightOrder) {
        const CompactFileItem& e = right[i];
        if (e.IsDir)
            rememberFolder(out.folders, folderPlace, e, false);
        else if (!leftFileNames.contains(e.Name))
            out.fileRows.append(CompareItem(std::nullopt, e));
    }
    return out;
}

QString FolderComparator::relativeName(const QString& path, const QString& root)
{
    QString name = path;
    if (!root.isEmpty()) {
        const qsizetype at = name.indexOf(root);
        if (at >= 0)
            name.remove(at, root.size());
    }
    if (name.startsWith(u'/'))
        name.remove(0, 1);
    return name;
}

#include "folder_comparator.moc"
