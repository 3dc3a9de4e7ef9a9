#pragma once

#include "core/model/file_item.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

// The columns of the explorer's file list (`icon` is the drop confirmation's icon column).
enum class ColumnId { icon, name, dateModified, type, size };
// "ColumnId." followed by the value's name.
QString toString(ColumnId id);

// A sort the user asked for by clicking a column title.
struct ListSort {
    ColumnId column = ColumnId::name;
    Qt::SortOrder order = Qt::AscendingOrder;
    bool operator==(const ListSort&) const = default;
};

// The figures of the summary line.
struct ListingSummary {
    int files = 0;
    int folders = 0;
    qint64 totalSize = 0; // of the files whose size is known
    bool operator==(const ListingSummary&) const = default;
};

// A folder's entries counted and put in display order, without the "."/".." row. Built off the
// interface thread for big folders: it touches nothing but the entries it is given.
struct PreparedListing {
    QList<FileItem> rows;
    ListingSummary summary;

    // Without `sort` the default order: folders first, each kind by name. Names, times and types
    // compare ordinally (upper case before lower case); a sort by type keeps folders first in both
    // directions. Equal entries keep their order.
    static PreparedListing prepare(QList<FileItem> items, std::optional<ListSort> sort);
};

// The rows of the file list: row 0 is the "."/".." row of the folder (once a listing is shown; the "."
// row of a root shows only the select-all box), the
// entries follow in display order. Texts are made when a row is painted, not when the listing arrives;
// the selection is a hash set for the painting plus the order in which the user picked the entries.
// Selecting all keeps only the rows as they were then (a shared copy): a set of a million entries
// would hold the interface for a fifth of a second, so set and order are made only when asked for.
class ExplorerListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, DateModifiedColumn, TypeColumn, SizeColumn, ColumnCount };
    enum Role {
        ItemRole = Qt::UserRole + 1, // the FileItem
        SelectedRole,                // bool: in the selection (for row 0: the select-all state as Qt::CheckState)
        PseudoRowRole,               // bool: the "."/".." row
    };

    explicit ExplorerListModel(QObject* parent = nullptr);
    ~ExplorerListModel() override;

    // The "."/".." row of a folder: "." at the root of its remote, ".." below it, with the parent's path.
    static FileItem makePseudoRow(const FileItem& folder);

    // Shows a listing: the pseudo-row first, then `rows` as they are ordered. Empties the selection.
    void setRows(const FileItem& folder, QList<FileItem> rows);
    // Puts the same entries in a new order; the selection stays.
    void reorder(QList<FileItem> rows);
    void clearRows();
    const QList<FileItem>& rows() const { return _rows; }
    FileItem itemAt(int row) const { return _rows.value(row); }
    bool isPseudoRow(int row) const { return row == 0 && !_rows.isEmpty(); }
    // The entries without the pseudo-row.
    QList<FileItem> entries() const { return _rows.mid(1); }

    // --- selection ---
    const QList<FileItem>& selection() const;
    qsizetype selectionCount() const { return _all ? _allRows.size() - 1 : _order.size(); }
    // `item` is one of the rows shown.
    bool isSelected(const FileItem& item) const;
    Qt::CheckState selectAllState() const;
    void setSelection(QList<FileItem> items);
    void toggle(int row);
    void setRowSelected(int row, bool selected);
    // Rows `from` to `to` (either order, both included), rows past the end left out.
    void selectRange(int from, int to);
    void selectAll();
    void clearSelection();

    void setCurrentSort(std::optional<ListSort> sort) { _sort = sort; }
    std::optional<ListSort> currentSort() const { return _sort; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The cell texts of an entry as the list shows them.
    static QString dateText(const FileItem& item);
    static QString typeText(const FileItem& item);
    static QString sizeText(const FileItem& item);

    // Column titles follow the interface language.
    void retranslate();

private:
    struct RowTexts {
        QString date;
        QString type;
        QString size;
    };
    const RowTexts& textsOf(int row) const;
    void selectionChanged();
    void rowChanged(int row);
    // Turns the selection of all into its set and order, for a change of one row.
    void materialize();
    // Lets go of the selection, big parts on workers.
    void dropSelection();

    QList<FileItem> _rows;
    QSet<FileItem> _selected;
    mutable QList<FileItem> _order; // made from _allRows when first asked for, while all are selected
    bool _all = false;              // every entry is selected, in the order of _allRows
    QList<FileItem> _allRows;       // the rows (pseudo-row first) when all were selected
    std::optional<ListSort> _sort;
    // Texts of the rows painted lately; a big folder is never formatted whole.
    mutable QHash<int, RowTexts> _texts;
};
