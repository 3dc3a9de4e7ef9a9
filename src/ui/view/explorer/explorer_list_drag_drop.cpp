#include "ui/view/explorer/explorer_list_drag_drop.h"

#include "core/controller/files/drop_decision.h"
#include "core/controller/provider/drag_target_notifier.h"
#include "core/model/file_item_mime_data.h"
#include "core/paths/rclone_path.h"
#include "ui/view/explorer/drag_feedback.h"
#include "ui/view/explorer/explorer_list_model.h"
#include "ui/view/explorer/explorer_list_selection.h"
#include "ui/view/explorer/explorer_list_view.h"
#include "ui/view/explorer/key_down_notifier.h"
#include "ui/view/explorer/local_file_transfer.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QTableView>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

ExplorerListDragDrop::DragRunner& dragRunner()
{
    static ExplorerListDragDrop::DragRunner runner;
    return runner;
}

// A file of this computer dropped from another program, as an entry of the local root it lies on.
FileItem localFileItem(const QString& localPath)
{
    const QFileInfo info(localPath);
    QString path = QDir::fromNativeSeparators(info.absoluteFilePath());
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    QString drive = u"/"_s;
    static const QRegularExpression driveRoot(u"^[A-Za-z]:/"_s);
    if (driveRoot.match(path).hasMatch()) {
        drive = path.left(3);
        path = path.mid(3);
    } else {
        path = path.mid(1);
    }
    const QString parentPath = getParentPath(path);
    const FileItem parent(true, QString(), QString(), QString(), parentPath, -1, {.remote = drive});
    const bool dir = info.isDir();
    const QString name = info.fileName();
    const QString itemPath = parentPath.isEmpty() ? name : parentPath + u'/' + name;
    const QString modTime = dir ? QString() : info.lastModified().toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    return FileItem(dir, QString(), modTime, name, itemPath, dir ? 0 : info.size(),
                    {.id = itemPath, .remote = drive, .parent = parent});
}

} // namespace

void ExplorerListDragDrop::setDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

ExplorerListDragDrop::ExplorerListDragDrop(ExplorerListView* list, ExplorerListSelection* selection)
    : QObject(list), _list(list), _selection(selection)
{
    connect(&DragSessions::instance(), &DragSessions::dragEnded, this, [this] { setDragState(false, false); });
    connect(&DragSessions::instance(), &DragSessions::hoverTaken, this, [this](const QObject* target) {
        if (target != _list)
            setDragState(false, false);
    });
}

void ExplorerListDragDrop::startDrag(int row)
{
    const FileItem item = _list->model()->itemAt(row);
    _selection->selectForAction(row);
    _dragging = true;
    const QList<FileItem> items = _selection->items();
    QPointer<ExplorerListDragDrop> self(this);
    dragTargetProvider().set(std::nullopt);
    auto* drag = new QDrag(this);
    drag->setMimeData(new FileItemMimeData(items));
    // The feedback window shows what a drop would do; the system's own drag image would cover it.
    QPixmap blank(1, 1);
    blank.fill(Qt::transparent);
    drag->setPixmap(blank);
    DragFeedback* feedback =
        DragFeedback::showFloating(item, _list->selectedFolder(), ctrlHeld(QApplication::keyboardModifiers()));
    if (dragRunner())
        dragRunner()(drag);
    else
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    delete feedback;
    dragTargetProvider().set(std::nullopt);
    // A list closed while the drag ran took the drag with it.
    if (!self)
        return;
    drag->deleteLater();
    _dragging = false;
}

std::optional<FileItem> ExplorerListDragDrop::dropTargetAt(const QPoint& pos, const QList<FileItem>& items) const
{
    if (items.isEmpty())
        return std::nullopt;
    const QModelIndex index = _list->table()->indexAt(pos);
    // A row's Name cell takes the drop when that row accepts; otherwise the drop is the folder's.
    if (index.isValid() && index.column() == ExplorerListModel::NameColumn) {
        const FileItem rowItem = _list->model()->itemAt(index.row());
        if (DropDecision::checkDropAcceptance(items, rowItem))
            return rowItem;
    }
    if (_list->hasFolder() && DropDecision::checkDropAcceptance(items, _list->selectedFolder()))
        return _list->selectedFolder();
    return std::nullopt;
}

void ExplorerListDragDrop::setDragState(bool hover, bool accepted)
{
    if (_dragHover == hover && _dropAccepted == accepted)
        return;
    _dragHover = hover;
    _dropAccepted = accepted;
    Q_EMIT dragStateChanged();
}

bool ExplorerListDragDrop::handleDrag(QEvent* event)
{
    if (event->type() == QEvent::DragLeave) {
        setDragState(false, false);
        dragTargetProvider().set(std::nullopt);
        return true;
    }
    if (event->type() == QEvent::DragEnter)
        Q_EMIT DragSessions::instance().hoverTaken(_list);
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* data = drop->mimeData();
    const QList<FileItem> items = FileItemMimeData::itemsOf(data);
    const QPoint pos = drop->position().toPoint();
    if (items.isEmpty()) {
        // Files of this computer from another program.
        const bool usable =
            data && data->hasUrls() && _list->isTabSelected() && LocalFileTransfer::isAvailable() && _list->hasFolder();
        if (event->type() == QEvent::Drop) {
            if (usable)
                handleOsDrop(drop);
            setDragState(false, false);
            return true;
        }
        setDragState(usable, usable);
        if (usable)
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    const std::optional<FileItem> target = dropTargetAt(pos, items);
    if (event->type() == QEvent::Drop) {
        setDragState(false, false);
        if (!target) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (_list->handlers().onDrop)
            _list->handlers().onDrop(_list, items, *target, ctrlHeld(drop->modifiers()), false, false);
        return true;
    }
    setDragState(true, target.has_value());
    if (dragTargetProvider().value() != target)
        dragTargetProvider().set(target);
    if (target)
        drop->acceptProposedAction();
    else if (event->type() == QEvent::DragEnter)
        // Keep receiving moves over other rows even when this one refuses: a list whose enter was
        // refused gets none, and the drag enters its own list on the row it started from.
        drop->accept();
    else
        drop->ignore();
    return true;
}

void ExplorerListDragDrop::handleOsDrop(QDropEvent* event)
{
    QList<FileItem> items;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile() && QFileInfo::exists(url.toLocalFile()))
            items.append(localFileItem(url.toLocalFile()));
    }
    const FileItem folder = _list->selectedFolder();
    // The same refusals as a drag inside the program: a folder into itself, or where it already lies.
    if (items.isEmpty() || !DropDecision::checkDropAcceptance(items, folder)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (_list->handlers().onDrop)
        _list->handlers().onDrop(_list, items, folder, ctrlHeld(event->modifiers()), false, false);
}
