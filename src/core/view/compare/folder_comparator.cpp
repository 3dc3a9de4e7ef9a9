#include "view/compare/folder_comparator.h"

#include "util/rclone_path.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtConcurrent>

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

template <typename T>
class DetachedStep {
public:
    explicit DetachedStep(QCoro::Task<T> step) { handOver(std::move(step), QPointer<StepDone>(&_signal), _out); }
    bool isDone() const { return _out->has_value(); }
    auto wait() { return qCoro(&_signal, &StepDone::done); }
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

// rclone's bucket back ends (memory, S3 and the like) refuse a listing path that begins with a slash
// ("bucket or container name is needed in remote"), and no back end needs one.
QString withoutLeadingSlashes(const QString& path)
{
    qsizetype i = 0;
    while (i < path.size() && path[i] == u'/')
        ++i;
    return path.mid(i);
}

QString join(const QString& parent, const QString& name)
{
    return parent.isEmpty() ? name : parent + u'/' + name;
}

// The entries by their ID in first-seen order; an ID seen again replaces the entry in its first place.
QList<CompactFileItem> uniqueById(const QList<CompactFileItem>& entries)
{
    QList<CompactFileItem> out;
    out.reserve(entries.size());
    QHash<QString, qsizetype> placeOf;   // place + 1, so that 0 means "not seen"
    placeOf.reserve(entries.size());
    for (const CompactFileItem& e : entries) {
        qsizetype& place = placeOf[e.ID];
        if (place) {
            out[place - 1] = e;
        } else {
            out.append(e);
            place = out.size();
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

template <typename T>
QCoro::Task<T> whenDone(QFuture<T> future)
{
    co_return co_await future;
}

} // namespace

FolderComparator::FolderComparator(QString srcRemote, QString srcPath, QString dstRemote, QString dstPath)
    : _s(std::make_shared<State>(
          State{std::move(srcRemote), std::move(srcPath), std::move(dstRemote), std::move(dstPath), false}))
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
    return listSide(_s, std::move(remote), std::move(path));
}

QCoro::Task<QList<CompactFileItem>> FolderComparator::listSide(std::shared_ptr<const State> state, QString remote,
                                                               QString path)
{
    if (state->stop)
        co_return {};
    const QString listed = withoutLeadingSlashes(path);
    const FileItem folder(true, QString(), QString(), QString(), listed, -1, {.id = QString(), .remote = remote});
    const FileItemListing listing = co_await fetchChildFileItems(folder, false);
    if (listing.items.size() >= kMatchInBackgroundFrom)
        co_return co_await QtConcurrent::run(toCompact, listing.items, listed);
    co_return toCompact(listing.items, listed);
}

QCoro::AsyncGenerator<QList<CompareItem>> FolderComparator::compareFolders(std::optional<QString> left,
                                                                           std::optional<QString> right)
{
    return compareLevels(_s, std::move(left), std::move(right));
}

QCoro::AsyncGenerator<QList<CompareItem>> FolderComparator::compareLevels(std::shared_ptr<State> s,
                                                                          std::optional<QString> left,
                                                                          std::optional<QString> right)
{
    if (s->stop)
        co_return;
    QList<CompactFileItem> leftEntries;
    if (left) {
        DetachedStep<QList<CompactFileItem>> step(listSide(s, s->srcRemote, *left));
        if (!step.isDone())
            co_await step.wait();
        leftEntries = step.take();
        if (s->stop)
            co_return;
    }
    QList<CompactFileItem> rightEntries;
    if (right) {
        DetachedStep<QList<CompactFileItem>> step(listSide(s, s->dstRemote, *right));
        if (!step.isDone())
            co_await step.wait();
        rightEntries = step.take();
        if (s->stop)
            co_return;
    }

    LevelComparison level;
    if (leftEntries.size() + rightEntries.size() >= kMatchInBackgroundFrom) {
        // (Handed to the worker as arguments: GCC 12 destroys a coroutine's parameters twice when they
        // are moved into a lambda's captures.)
        DetachedStep<LevelComparison> step(whenDone(
            QtConcurrent::run(&FolderComparator::compareLevel, std::move(leftEntries), std::move(rightEntries))));
        if (!step.isDone())
            co_await step.wait();
        level = step.take();
        if (s->stop)
            co_return;
    } else {
        level = compareLevel(leftEntries, rightEntries);
    }
    if (!level.fileRows.isEmpty())
        co_yield std::move(level.fileRows);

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

FolderComparator::LevelComparison FolderComparator::compareLevel(const QList<CompactFileItem>& leftEntries,
                                                                 const QList<CompactFileItem>& rightEntries)
{
    const QList<CompactFileItem> left = uniqueById(leftEntries);
    const QList<CompactFileItem> right = uniqueById(rightEntries);
    LevelComparison out;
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
    rightFiles.reserve(right.size());
    for (qsizetype i = 0; i < right.size(); ++i) {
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
    leftFileNames.reserve(left.size());
    for (const CompactFileItem& e : left) {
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
    for (const CompactFileItem& e : right) {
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
