#pragma once

#include <QTimer>
#include <QTreeView>

#include <functional>

class FileItem;
class FolderTreeModel;
class FolderTreeRowDelegate;

// The tree of a folder picker: rows drawn by FolderTreeRowDelegate, indented per level, without guide
// lines (a name width of 0: rows as wide as the tree, names cut at their end). It takes no selection and
// opens nothing by itself: a press on a row's expander or on its icon and
// name is reported, and the picker decides.
class FolderTreeView : public QTreeView {
    Q_OBJECT
public:
    FolderTreeView(FolderTreeModel* model, int indentation, int nameWidth, int rowHeight, QWidget* parent = nullptr);

    FolderTreeModel* folderModel() const { return _model; }
    FolderTreeRowDelegate* rowDelegate() const { return _delegate; }
    // Where a person presses on the row of `index`, in viewport coordinates.
    QRect expanderRect(const QModelIndex& index) const;
    QRect tapRect(const QModelIndex& index) const;
    // What a press on the expander of `index` does, the same in every tree: a folder never listed, or
    // whose last listing failed, is listed by `list`; one with subfolders opens or closes; one that is
    // loading or has no subfolders stays as it is.
    void pressExpander(const QModelIndex& index, const std::function<void(const FileItem&)>& list);

Q_SIGNALS:
    void expanderPressed(const QModelIndex& index);
    void folderTapped(const QModelIndex& index);

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void followLoading();

    FolderTreeModel* _model;
    FolderTreeRowDelegate* _delegate;
    QTimer _spinner;
    int _angle = 0;
};
