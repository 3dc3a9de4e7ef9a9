#include "ui/view/explorer/explorer_list_model.h"

#include "core/l10n/app_localizations.h"
#include "core/paths/rclone_path.h"
#include "core/text/display_file_type.h"
#include "core/text/file_size_formatter.h"
#include "core/text/mod_time_text.h"
#include "ui/view/explorer/file_icons.h"

#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Enough for many screens of rows; a folder of 100,000 entries is never formatted whole.
constexpr qsizetype kMaxCachedRows = 4096;
// Letting go of this many entries takes long enough to be felt, so it is done off the interface thread.
constexpr qsizetype kReleaseInBackgroundFrom = 5000;

// Entries are shared handles with atomic counts, so the last ones may go on another thread.
template <typename Entries> void release(Entries&& entries)
{
    if (entries.size() < kReleaseInBackgroundFrom)
        return;
    QThreadPool::globalInstance()->start(
        [entries = std::forward<Entries>(entries)]() mutable { entries = std::decay_t<Entries>(); });
    entries = std::decay_t<Entries>();
}

// Sorts by a key taken once per entry (so comparisons never go through the entries themselves),
// keeping equal entries in their order. rclone lists a folder in name order, so the default order and
// a sort by name mostly find the entries already in order and only check them, in one pass.
template <typename KeyOf, typename Before>
QList<FileItem> sortedByKey(QList<FileItem> items, KeyOf keyOf, Before before)
{
    using Key = decltype(keyOf(items.first()));
    struct Entry {
        Key key;
        qsizetype index;
    };
    // Checked on the entries first: a listing in order already needs no table of keys and no copy.
    const auto alreadyInOrder = [&] {
        if (items.isEmpty())
            return true;
        Key last = keyOf(items.constFirst());
        for (qsizetype i = 1; i < items.size(); ++i) {
            Key key = keyOf(items.at(i));
            if (before(key, last))
                return false;
            last = std::move(key);
        }
        return true;
    };
    if (alreadyInOrder())
        return items;
    std::vector<Entry> keys;
    keys.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        keys.push_back({keyOf(items.at(i)), i});
    const auto cmp = [&](const Entry& a, const Entry& b) { return before(a.key, b.key); };
    std::stable_sort(keys.begin(), keys.end(), cmp);
    QList<FileItem> out;
    out.reserve(items.size());
    for (const Entry& e : keys)
        out.append(std::move(items[e.index]));
    return out;
}

// Ascending compares a with b, descending b with a.
template <typename Less> auto inOrder(Qt::SortOrder order, Less less)
{
    return
        [order, less](const auto& a, const auto& b) { return order == Qt::AscendingOrder ? less(a, b) : less(b, a); };
}

struct KindAndText {
    bool isDir;
    QStringView text;
};

std::string_view asView(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

} // namespace

QString toString(ColumnId id)
{
    switch (id) {
    case ColumnId::icon:
        return u"ColumnId.icon"_s;
    case ColumnId::name:
        return u"ColumnId.name"_s;
    case ColumnId::dateModified:
        return u"ColumnId.dateModified"_s;
    case ColumnId::type:
        return u"ColumnId.type"_s;
    case ColumnId::size:
        return u"ColumnId.size"_s;
    }
    return QString();
}

PreparedListing PreparedListing::prepare(QList<FileItem> items, std::optional<ListSort> sort)
{
    PreparedListing out;
    for (const FileItem& item : std::as_const(items)) {
        if (item.isDir()) {
            ++out.summary.folders;
        } else {
            ++out.summary.files;
            // rclone gives -1 for a size it does not know; adding it would make the total wrong.
            if (item.size() > 0)
                out.summary.totalSize += item.size();
        }
    }
    const auto kindAndName = [](const FileItem& item) { return KindAndText{item.isDir(), item.name()}; };
    if (!sort) {
        items = sortedByKey(std::move(items), kindAndName, [](const KindAndText& a, const KindAndText& b) {
            return a.isDir != b.isDir ? a.isDir : a.text < b.text;
        });
    } else {
        switch (sort->column) {
        case ColumnId::name:
            items = sortedByKey(
                std::move(items), [](const FileItem& item) { return QStringView(item.name()); },
                inOrder(sort->order, std::less<QStringView>()));
            break;
        case ColumnId::dateModified:
            items = sortedByKey(
                std::move(items), [](const FileItem& item) { return asView(item.modTimeUtf8()); },
                inOrder(sort->order, std::less<std::string_view>()));
            break;
        case ColumnId::type: {
            // Folders first whatever the direction, so the direction only orders within a kind.
            const auto byType = inOrder(sort->order, std::less<QStringView>());
            items = sortedByKey(
                std::move(items),
                [](const FileItem& item) {
                    return KindAndText{item.isDir(), item.mimeType()};
                },
                [byType](const KindAndText& a, const KindAndText& b) {
                    return a.isDir != b.isDir ? a.isDir : byType(a.text, b.text);
                });
            break;
        }
        case ColumnId::size:
            // A folder sorts as a size rclone does not know (-1): the size rclone reports for one means
            // nothing (-1 up to 1.6x, the folder entry's own 4096 bytes on a local disk later), and
            // taken as it is it would put folders among the files.
            items = sortedByKey(
                std::move(items), [](const FileItem& item) { return item.isDir() ? qint64(-1) : item.size(); },
                inOrder(sort->order, std::less<qint64>()));
            break;
        case ColumnId::icon:
            break;
        }
    }
    out.rows = std::move(items);
    return out;
}

ExplorerListModel::ExplorerListModel(QObject* parent) : QAbstractTableModel(parent) {}

ExplorerListModel::~ExplorerListModel()
{
    dropSelection();
    release(std::move(_rows));
}

void ExplorerListModel::dropSelection()
{
    release(std::move(_selected));
    release(std::move(_order));
    release(std::move(_allRows));
    _selected.clear();
    _order.clear();
    _allRows.clear();
    _all = false;
}

const QList<FileItem>& ExplorerListModel::selection() const
{
    if (_all && _order.isEmpty())
        _order = _allRows.mid(1);
    return _order;
}

bool ExplorerListModel::isSelected(const FileItem& item) const
{
    if (_all)
        return !_rows.isEmpty() && !(item == _rows.first());
    return _selected.contains(item);
}

void ExplorerListModel::materialize()
{
    if (!_all)
        return;
    selection();
    _selected = QSet<FileItem>(_order.cbegin(), _order.cend());
    release(std::move(_allRows));
    _allRows.clear();
    _all = false;
}

FileItem ExplorerListModel::makePseudoRow(const FileItem& folder)
{
    const bool root = folder.path().isEmpty();
    return FileItem(true, QString(), QString(), root ? u"."_s : u".."_s, getParentPath(folder.path()), -1,
                    {.id = QString(), .remote = folder.remote()});
}

void ExplorerListModel::setRows(const FileItem& folder, QList<FileItem> rows)
{
    beginResetModel();
    rows.prepend(makePseudoRow(folder));
    dropSelection();
    release(std::exchange(_rows, std::move(rows)));
    _texts.clear();
    endResetModel();
}

void ExplorerListModel::reorder(QList<FileItem> rows)
{
    if (_rows.isEmpty())
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    rows.prepend(_rows.first());
    // The old order holds a count on every entry: dropping it touches them all.
    release(std::exchange(_rows, std::move(rows)));
    _texts.clear();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ExplorerListModel::clearRows()
{
    beginResetModel();
    dropSelection();
    release(std::move(_rows));
    _rows.clear();
    _texts.clear();
    endResetModel();
}

Qt::CheckState ExplorerListModel::selectAllState() const
{
    const qsizetype count = selectionCount();
    if (count == 0)
        return Qt::Unchecked;
    if (_rows.size() > 1 && count == _rows.size() - 1)
        return Qt::Checked;
    return Qt::PartiallyChecked;
}

void ExplorerListModel::setSelection(QList<FileItem> items)
{
    // The old selection may hold every entry of a big folder: let go of it on workers.
    dropSelection();
    _order = std::move(items);
    _selected = QSet<FileItem>(_order.cbegin(), _order.cend());
    selectionChanged();
}

void ExplorerListModel::toggle(int row)
{
    const FileItem item = itemAt(row);
    setRowSelected(row, !isSelected(item));
}

void ExplorerListModel::setRowSelected(int row, bool selected)
{
    if (row <= 0 || row >= _rows.size())
        return;
    const FileItem& item = _rows[row];
    if (selected == isSelected(item))
        return;
    materialize();
    if (selected) {
        _selected.insert(item);
        _order.append(item);
    } else {
        _selected.remove(item);
        _order.removeOne(item);
    }
    rowChanged(row);
    rowChanged(0);
}

void ExplorerListModel::selectRange(int from, int to)
{
    const int first = std::max(1, std::min(from, to));
    const int last = std::min(int(_rows.size()) - 1, std::max(from, to));
    QList<FileItem> items;
    if (first <= last)
        items = _rows.mid(first, last - first + 1);
    setSelection(std::move(items));
}

void ExplorerListModel::selectAll()
{
    if (_rows.size() <= 1) {
        clearSelection();
        return;
    }
    dropSelection();
    _all = true;
    _allRows = _rows;
    selectionChanged();
}

void ExplorerListModel::clearSelection()
{
    setSelection({});
}

void ExplorerListModel::selectionChanged()
{
    if (!_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(_rows.size()) - 1, ColumnCount - 1), {SelectedRole});
}

void ExplorerListModel::rowChanged(int row)
{
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1), {SelectedRole});
}

int ExplorerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

int ExplorerListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ExplorerListModel::dateText(const FileItem& item)
{
    return item.modTimeUtf8().isEmpty() ? QString() : modTimeText(item.modTime());
}

QString ExplorerListModel::typeText(const FileItem& item)
{
    if (item.isDir())
        return item.name() == u".."_s ? QString() : AppLocalizations::of().folder();
    return getDisplayFileType(fileExtension(item.name()), item.mimeType());
}

QString ExplorerListModel::sizeText(const FileItem& item)
{
    if (item.isDir() || item.size() < 0)
        return QString();
    return FileSizeFormatter::readableFileSize(item.size());
}

const ExplorerListModel::RowTexts& ExplorerListModel::textsOf(int row) const
{
    auto it = _texts.constFind(row);
    if (it != _texts.cend())
        return *it;
    if (_texts.size() >= kMaxCachedRows)
        _texts.clear();
    const FileItem& item = _rows[row];
    return *_texts.insert(row, RowTexts{dateText(item), typeText(item), sizeText(item)});
}

QVariant ExplorerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const int row = index.row();
    const FileItem& item = _rows[row];
    // At a root the first row stands for the folder itself: it carries the select-all box and nothing
    // else, so no "." entry with a downward arrow reads as something inside the folder.
    const bool ownRow = isPseudoRow(row) && item.name() == u"."_s;
    switch (role) {
    case Qt::DisplayRole:
        if (ownRow)
            return QString();
        switch (index.column()) {
        case NameColumn:
            return item.name();
        case DateModifiedColumn:
            return textsOf(row).date;
        case TypeColumn:
            return textsOf(row).type;
        case SizeColumn:
            return textsOf(row).size;
        }
        return {};
    case Qt::DecorationRole:
        return index.column() == NameColumn && !ownRow ? QVariant(getDisplayIcon(item)) : QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == TypeColumn)
            return int(Qt::AlignCenter);
        if (index.column() == SizeColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case ItemRole:
        return QVariant::fromValue(item);
    case SelectedRole:
        return isPseudoRow(row) ? QVariant(int(selectAllState())) : QVariant(_all || _selected.contains(item));
    case PseudoRowRole:
        return isPseudoRow(row);
    }
    return {};
}

QVariant ExplorerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    const AppLocalizations& l10n = AppLocalizations::of();
    switch (section) {
    case NameColumn:
        return l10n.name();
    case DateModifiedColumn:
        return l10n.dateModified();
    case TypeColumn:
        return l10n.type();
    case SizeColumn:
        return l10n.size();
    }
    return {};
}

Qt::ItemFlags ExplorerListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void ExplorerListModel::retranslate()
{
    _texts.clear();
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(_rows.size()) - 1, ColumnCount - 1));
}
