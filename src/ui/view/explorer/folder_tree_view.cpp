#include "ui/view/explorer/folder_tree_view.h"

#include "ui/view/explorer/folder_tree_model.h"
#include "ui/view/explorer/folder_tree_row_delegate.h"

#include <QHeaderView>
#include <QMouseEvent>

FolderTreeView::FolderTreeView(FolderTreeModel* model, int indentation, int nameWidth, int rowHeight, QWidget* parent)
    : QTreeView(parent), _model(model), _delegate(new FolderTreeRowDelegate(this, nameWidth, rowHeight))
{
    setObjectName(QStringLiteral("folderTree"));
    setModel(model);
    setItemDelegate(_delegate);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(indentation);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    // No style sheet for the transparency: it would restyle the scroll bars, which then keep the
    // colours of the theme they were first styled in.
    if (nameWidth > 0) {
        // Deep folders widen the tree; it then scrolls sideways instead of cutting names.
        header()->setStretchLastSection(false);
        header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    } else {
        // Rows as wide as the tree: a name cut by the tree's edge is cut at its end, never on the left
        // by a sideways scroll.
        header()->setStretchLastSection(true);
        header()->setSectionResizeMode(QHeaderView::Stretch);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    _spinner.setInterval(16);
    connect(&_spinner, &QTimer::timeout, this, [this] {
        _angle = (_angle + 6) % 360;
        _delegate->setSpinnerAngle(_angle);
        viewport()->update();
    });
    connect(model, &QAbstractItemModel::dataChanged, this, &FolderTreeView::followLoading);
    connect(model, &QAbstractItemModel::modelReset, this, &FolderTreeView::followLoading);
}

void FolderTreeView::pressExpander(const QModelIndex& index, const std::function<void(const FileItem&)>& list)
{
    const FileItem node = _model->itemAt(index);
    switch (_model->expanderOf(node)) {
    case FolderTreeModel::Expander::unlisted:
    case FolderTreeModel::Expander::failed:
        list(node);
        break;
    case FolderTreeModel::Expander::children:
        setExpanded(index, !isExpanded(index));
        break;
    case FolderTreeModel::Expander::loading:
    case FolderTreeModel::Expander::empty:
        break;
    }
}

void FolderTreeView::followLoading()
{
    if (_model->anyLoading() && !_spinner.isActive())
        _spinner.start();
    else if (!_model->anyLoading())
        _spinner.stop();
}

QRect FolderTreeView::expanderRect(const QModelIndex& index) const
{
    return _delegate->expanderRect(visualRect(index));
}

QRect FolderTreeView::tapRect(const QModelIndex& index) const
{
    return _delegate->tapRect(visualRect(index));
}

void FolderTreeView::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {}

void FolderTreeView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    if (expanderRect(index).contains(event->position().toPoint()))
        Q_EMIT expanderPressed(index);
    else if (tapRect(index).contains(event->position().toPoint()))
        Q_EMIT folderTapped(index);
}

void FolderTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void FolderTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void FolderTreeView::mouseMoveEvent(QMouseEvent* event)
{
    // Rows are not dragged or rubber-band selected; the pointing hand tells where a press acts.
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool acts = index.isValid() &&
                      (tapRect(index).contains(event->position().toPoint()) ||
                       (expanderRect(index).contains(event->position().toPoint()) &&
                        index.data(FolderTreeModel::ExpanderRole).toInt() != int(FolderTreeModel::Expander::empty) &&
                        index.data(FolderTreeModel::ExpanderRole).toInt() != int(FolderTreeModel::Expander::loading)));
    viewport()->setCursor(acts ? Qt::PointingHandCursor : Qt::ArrowCursor);
    event->accept();
}
