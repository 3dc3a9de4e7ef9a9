#include "ui/view/compare/compare_row_model.h"

#include "core/l10n/app_localizations.h"
#include "core/text/file_size_formatter.h"
#include "ui/util/icons.h"
#include "ui/view/compare/compare_icons.h"
#include "ui/view/compare/sync_folder_compare_dlg_state.h"

#include <QBrush>
#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QColor kSelected(0x21, 0x96, 0xF3, 0x1A); // blue at 10 % opacity
const QColor kFolderRow(0xFA, 0xFA, 0xFA);
const QColor kUnreadable(0xC6, 0x28, 0x28);

} // namespace

CompareRowModel::CompareRowModel(const SyncFolderCompareDlgState* state, QObject* parent)
    : QAbstractTableModel(parent), _state(state)
{
}

int CompareRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_state->allItems().size());
}

int CompareRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QString CompareRowModel::formatModTime(const QString& modTime)
{
    if (modTime.isEmpty())
        return QString();
    const QDateTime t = QDateTime::fromString(modTime, Qt::ISODateWithMs);
    if (!t.isValid())
        return QString();
    return t.toUTC().toString(u"dd/MM/yyyy HH:mm"_s);
}

QVariant CompareRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _state->allItems().size())
        return {};
    const CompareItem& row = _state->allItems().at(index.row());
    const int column = index.column();
    if (role == Qt::BackgroundRole) {
        if (_state->selectedPosition() == index.row())
            return QBrush(kSelected);
        const bool folder = row.isDir || (row.left && row.left->IsDir) || (row.right && row.right->IsDir);
        return QBrush(folder ? kFolderRow : QColor(Qt::white));
    }
    if (column == kind) {
        if (role == Qt::DecorationRole) {
            if (row.leftUnreadable || row.rightUnreadable)
                return compare_icons::glyph(char16_t(MaterialIcon::warning), kUnreadable);
            return compare_icons::typeIcon(row.type);
        }
        if (role == Qt::ToolTipRole && (row.leftUnreadable || row.rightUnreadable))
            return AppLocalizations::of().compareFolderUnreadable();
        return {};
    }
    const bool leftSide = column < kind;
    const std::optional<CompactFileItem>& e = leftSide ? row.left : row.right;
    const bool unreadable = leftSide ? row.leftUnreadable : row.rightUnreadable;
    if (!e)
        return {};
    const int field = leftSide ? column : column - rightName;
    switch (role) {
    case Qt::DisplayRole:
        if (field == 0) {
            if (unreadable)
                return e->Name + u"  \u2014  "_s + AppLocalizations::of().compareFolderUnreadable();
            return e->Name;
        }
        if (e->IsDir)
            return {};
        if (field == 1)
            return FileSizeFormatter::readableFileSize(e->Size);
        return formatModTime(e->ModTime);
    case Qt::ToolTipRole:
        if (field == 0)
            return unreadable ? e->Name + u"\n"_s + AppLocalizations::of().compareFolderUnreadable() : e->Name;
        return {};
    case Qt::DecorationRole:
        if (field == 0 && e->IsDir)
            return compare_icons::glyph(char16_t(MaterialIcon::folder),
                                        unreadable ? kUnreadable : QColor(0xFF, 0xB7, 0x4D));
        return {};
    case Qt::ForegroundRole:
        if (unreadable)
            return QBrush(kUnreadable);
        return QBrush(e->IsDir ? QColor(Qt::black) : compare_icons::typeColor(row.type));
    case Qt::TextAlignmentRole:
        if (field == 1)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CompareRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const AppLocalizations& l = AppLocalizations::of();
    switch (section) {
    case leftName:
    case rightName:
        return l.name();
    case leftSize:
    case rightSize:
        return l.size();
    case leftModified:
    case rightModified:
        return l.dateModified();
    default:
        return {};
    }
}

void CompareRowModel::beginAppend(int count)
{
    const int first = int(_state->allItems().size());
    beginInsertRows(QModelIndex(), first, first + count - 1);
}

void CompareRowModel::rowChangedAt(int position)
{
    Q_EMIT dataChanged(index(position, 0), index(position, columnCount_ - 1));
}
