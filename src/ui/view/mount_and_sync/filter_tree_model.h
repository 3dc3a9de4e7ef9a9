#pragma once

#include "core/controller/provider/sync_job_settings_holder.h"
#include "core/model/filter_tree.h"

#include <QAbstractItemModel>

// The job editor's exclusion tree as an item model: the groups and their patterns with tri-state tick
// boxes, in step with the editor's settings. A click on a tick box ticks the node the way the editor
// does (FilterTree::tick) and stores the result in the settings.
class FilterTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { nameColumn, removeColumn, columnCount_ };
    enum Role { RemovableRole = Qt::UserRole + 1 };

    explicit FilterTreeModel(SyncJobSettingsHolder& settings, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    FilterTree::Path pathOf(const QModelIndex& index) const;
    QModelIndex indexOf(const FilterTree::Path& path, int column = nameColumn) const;
    const FilterTree& tree() const { return _tree; }

    // Ticks or unticks the node as a click on its box does.
    void tick(const QModelIndex& index);
    // Takes the user rule out of "Others".
    void removeRule(const QModelIndex& index);

private:
    void follow();
    const FilterTreeNode* nodeOf(const QModelIndex& index) const;

    SyncJobSettingsHolder& _settings;
    FilterTree _tree;
};
