#pragma once

#include <QAbstractTableModel>

class SyncFolderCompareDlgState;

// Every row of a comparison as a table, hidden ones too (the list shows them through the filters,
// CompareFilterModel): for each side the name, size and modification time, and between them the row's
// kind as an icon. Computed from the state on request; the state tells it of every change, rows being
// appended as a run delivers them.
class CompareRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { leftName, leftSize, leftModified, kind, rightName, rightSize, rightModified, columnCount_ };
    static constexpr int kRowHeight = 26; // 25 px and a 1 px divider

    CompareRowModel(const SyncFolderCompareDlgState* state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "dd/MM/yyyy HH:mm" of rclone's time text, in UTC; "" for "" and for what is no time.
    static QString formatModTime(const QString& modTime);

private:
    friend class SyncFolderCompareDlgState;
    void beginAppend(int count);
    void endAppend() { endInsertRows(); }
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void rowChangedAt(int position);

    const SyncFolderCompareDlgState* _state;
};
