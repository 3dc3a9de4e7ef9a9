#pragma once

#include "model/file_item.h"
#include "model/file_item_listing.h"
#include "view/explorer/explorer_list_model.h"
#include "view/explorer/explorer_view_handlers.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class ExplorerListDelegate;
class ProgressCircle;
class QDrag;
class QDropEvent;
class QFrame;
class QLabel;
class QMenu;
class QMouseEvent;
class QPushButton;
class QStackedWidget;
class QTableView;

// The file list of an explorer tab: the entries of one folder with a "."/".." row first, sortable by
// column, with a summary line, a selection (Ctrl and Shift with an anchor, check boxes, select all),
// context menus, double tap to open or download, drags inside the program, drops of the program's
// items and of this computer's files, and the keyboard copy, cut and paste asked for while the pointer is
// over it. Every change of the file system goes through the handlers the explorer view gives it.
class ExplorerListView : public QWidget {
    Q_OBJECT
public:
    enum class Page { loading, list, empty, error };

    ExplorerListView(int panelIndex, int tabIndex, ExplorerViewHandlers handlers, QWidget* parent = nullptr);
    ~ExplorerListView() override;

    // Shows `folder`: lists it when it is not the folder shown, or when forceRefresh is true.
    void setSelectedFolder(const FileItem& folder, bool forceRefresh);
    // Shows the loading state until the next listing completes.
    void setLoading();
    FileItem selectedFolder() const { return _currentFolder; }
    QList<FileItem> selectedItems() const;

    int panelIndex() const { return _panelIndex; }
    int tabIndex() const { return _tabIndex; }
    // Whether this list's tab is the one its panel shows. The tab strip that holds the list answers it
    // (setTabSelectedCheck); without one, a list that is on screen counts as selected.
    bool isTabSelected() const;
    void setTabSelectedCheck(std::function<bool()> check) { _tabSelected = std::move(check); }

    // What is shown, for the tab around it and for tests.
    Page page() const;
    QTableView* table() const { return _table; }
    ExplorerListModel* model() const { return _model; }
    const ListingSummary& summary() const { return _summary; }
    QString summaryText() const;
    QString errorText() const;
    QPushButton* retryButton() const { return _retry; }
    // The context menu while it is open.
    QMenu* contextMenu() const;
    std::optional<int> anchor() const { return _anchor; }
    bool isDragHover() const { return _dragHover; }
    bool isDropAccepted() const { return _dropAccepted; }
    bool isPointerInside() const { return _pointerInside; }
    // The pane's border: green while a drop would be taken or a shortcut copy just took items, red
    // while a drop would be refused, transparent otherwise.
    QColor borderColor() const;

    // The list's own listing of a folder; tests put another source in.
    using ListingSource = std::function<QCoro::Task<FileItemListing>(FileItem folder)>;
    void setListingSource(ListingSource source) { _source = std::move(source); }

    // Runs a drag the list starts. By default QDrag::exec; tests answer it without a window system.
    using DragRunner = std::function<Qt::DropAction(QDrag* drag)>;
    static void setDragRunner(DragRunner runner);

    // How long the secondary button stays down before the background menu opens.
    static constexpr std::chrono::milliseconds kRightClickDelay{400};

    // The row of an entry, or -1.
    int rowOf(const FileItem& item) const;
    // Where a person clicks on a row: its check box, its name.
    QPoint checkBoxPoint(int row) const;
    QPoint namePoint(int row) const;

Q_SIGNALS:
    // A listing has been shown, or has failed and shows its error.
    void listingFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> loadListChildren(std::optional<ListSort> sort = std::nullopt);
    void showPage(Page page);
    void updateSummary();
    void updateBorder();
    void layoutColumns();
    void retranslate();
    void onHeaderClicked(int section);

    void onDataRowSingleTap(int row, Qt::KeyboardModifiers modifiers);
    void onCheckBoxTap(int row);
    void onDataRowDoubleTap(int row);
    void onDataRowSecondaryTap(const QPoint& globalPos, int row);
    void handleRightClick(const QPoint& globalPos);
    void showPopupMenu(const QPoint& globalPos, std::optional<FileItem> row);
    void startDrag(int row);
    bool isEmbeddedConnection() const;

    bool handleMouse(QMouseEvent* event);
    bool handleDrag(QEvent* event);
    void handleOsDrop(QDropEvent* event);
    // The folder a drag at this viewport point would go into, or none.
    std::optional<FileItem> dropTargetAt(const QPoint& pos, const QList<FileItem>& items) const;
    void setDragState(bool hover, bool accepted);

    void actOnShortcut();
    void copySelectedItems(bool cut);
    void pasteItems();
    bool ctrlHeld(Qt::KeyboardModifiers modifiers) const;
    bool shiftHeld(Qt::KeyboardModifiers modifiers) const;

    int _panelIndex;
    int _tabIndex;
    ExplorerViewHandlers _handlers;
    ListingSource _source;
    std::function<bool()> _tabSelected;

    FileItem _currentFolder;
    bool _hasFolder = false;
    bool _loading = true;
    quint64 _generation = 0;
    ListingSummary _summary;
    QString _error;
    std::optional<int> _anchor;

    QStackedWidget* _pages = nullptr;
    ProgressCircle* _spinner = nullptr;
    QFrame* _pane = nullptr;
    struct TextWidths {
        int date = 0;
        int type = 0;
        int size = 0;
    };
    TextWidths _textWidths; // the widest texts of the listing shown
    QTableView* _table = nullptr;
    ExplorerListModel* _model = nullptr;
    ExplorerListDelegate* _delegate = nullptr;
    QLabel* _summaryLabel = nullptr;
    QLabel* _emptyLabel = nullptr;
    QWidget* _emptyPage = nullptr;
    QWidget* _errorPage = nullptr;
    QLabel* _errorLabel = nullptr;
    QPushButton* _retry = nullptr;
    QPointer<QMenu> _menu;

    QTimer _rightClickTimer;
    QPoint _rightClickPos;
    int _hoveredRow = -1;
    // The press that may become a tap or a drag.
    int _pressRow = -1;
    QPoint _pressPos;
    bool _pressOnDragArea = false;
    bool _dragging = false;

    bool _dragHover = false;
    bool _dropAccepted = false;
    bool _pointerInside = false;
};
