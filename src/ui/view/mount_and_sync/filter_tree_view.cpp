#include "ui/view/mount_and_sync/filter_tree_view.h"

#include "ui/view/mount_and_sync/filter_tree_model.h"

#include <QHeaderView>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QToolButton>

namespace {

constexpr int kIndentation = 22;
constexpr int kIconSize = 20;

// A minus in a red circle.
QIcon removeIcon()
{
    QPixmap pm(kIconSize * 2, kIconSize * 2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xE5, 0x39, 0x35), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(3, 3, pm.width() - 6, pm.height() - 6));
    p.drawLine(QPointF(pm.width() * 0.3, pm.height() / 2.0), QPointF(pm.width() * 0.7, pm.height() / 2.0));
    p.end();
    pm.setDevicePixelRatio(2.0);
    return QIcon(pm);
}

} // namespace

FilterTreeView::FilterTreeView(SyncJobSettingsHolder& settings, QWidget* parent)
    : QTreeView(parent), _model(new FilterTreeModel(settings, this))
{
    setObjectName(QStringLiteral("filterTree"));
    setModel(_model);
    setHeaderHidden(true);
    setIndentation(kIndentation);
    setIconSize(QSize(kIconSize, kIconSize));
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(FilterTreeModel::nameColumn, QHeaderView::Stretch);
    header()->setSectionResizeMode(FilterTreeModel::removeColumn, QHeaderView::Fixed);
    header()->resizeSection(FilterTreeModel::removeColumn, kIconSize + 8);

    connect(this, &QTreeView::expanded, this, &FilterTreeView::rememberExpansion);
    connect(this, &QTreeView::collapsed, this, &FilterTreeView::rememberExpansion);
    connect(_model, &QAbstractItemModel::modelReset, this, [this] {
        restoreExpansion();
        installRemoveButtons();
    });
    installRemoveButtons();
}

void FilterTreeView::rememberExpansion()
{
    _expanded.clear();
    for (int r = 0; r < _model->rowCount(); ++r) {
        const QModelIndex i = _model->index(r, 0);
        if (isExpanded(i))
            _expanded.insert(i.data().toString());
    }
}

void FilterTreeView::restoreExpansion()
{
    const QSignalBlocker block(this); // not a change of the user's choice
    for (int r = 0; r < _model->rowCount(); ++r) {
        const QModelIndex i = _model->index(r, 0);
        setExpanded(i, _expanded.contains(i.data().toString()));
    }
}

void FilterTreeView::expandGroup(const QString& name)
{
    for (int r = 0; r < _model->rowCount(); ++r) {
        const QModelIndex i = _model->index(r, 0);
        if (i.data().toString() == name)
            expand(i);
    }
}

bool FilterTreeView::isGroupExpanded(const QString& name) const
{
    return _expanded.contains(name);
}

void FilterTreeView::installRemoveButtons()
{
    for (int r = 0; r < _model->rowCount(); ++r) {
        const QModelIndex group = _model->index(r, 0);
        for (int c = 0; c < _model->rowCount(group); ++c) {
            const QModelIndex cell = _model->index(c, FilterTreeModel::removeColumn, group);
            if (!cell.data(FilterTreeModel::RemovableRole).toBool())
                continue;
            auto* button = new QToolButton;
            button->setObjectName(QStringLiteral("removeRule"));
            button->setAutoRaise(true);
            button->setIcon(removeIcon());
            button->setIconSize(QSize(kIconSize, kIconSize));
            const QPersistentModelIndex at(cell);
            connect(button, &QToolButton::clicked, this, [this, at] {
                if (at.isValid())
                    _model->removeRule(at);
            });
            setIndexWidget(cell, button);
        }
    }
}

QToolButton* FilterTreeView::removeButton(const FilterTree::Path& path) const
{
    return qobject_cast<QToolButton*>(indexWidget(_model->indexOf(path, FilterTreeModel::removeColumn)));
}
