#pragma once

#include "core/controller/provider/sync_job_settings_holder.h"
#include "core/model/filter_tree.h"

#include <QSet>
#include <QTreeView>

class FilterTreeModel;
class QToolButton;

// The exclusion tree of the filter page: one row per group and pattern, indented 22 px per level,
// with the expand arrow, the tick box, a blue filter icon, the name (also as tooltip) and, for a user
// rule, a red remove button. The groups' expansion survives every change of the tree; it lives as long
// as the view (the editor keeps its pages while it is open).
class FilterTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit FilterTreeView(SyncJobSettingsHolder& settings, QWidget* parent = nullptr);

    FilterTreeModel* filterModel() const { return _model; }
    // The remove button of a user rule; null for any other node.
    QToolButton* removeButton(const FilterTree::Path& path) const;
    void expandGroup(const QString& name);
    bool isGroupExpanded(const QString& name) const;

private:
    void rememberExpansion();
    void restoreExpansion();
    void installRemoveButtons();

    FilterTreeModel* _model;
    QSet<QString> _expanded;
};
