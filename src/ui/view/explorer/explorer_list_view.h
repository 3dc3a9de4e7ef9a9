#pragma once

#include "core/model/file_item.h"
#include "core/model/file_item_listing.h"
#include "ui/view/explorer/explorer_list_model.h"
#include "ui/view/explorer/explorer_list_selection.h"
#include "ui/view/explorer/explorer_view_handlers.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ExplorerListDelegate;
class ExplorerListDragDrop;
class ExplorerListMenus;
class ProgressCircle;
class QFrame;
class QLabel;
class QMouseEvent;
class QPushButton;
class QStackedWidget;
class QTableView;

// The file list of an explorer tab: the entries of one folder with a "."/".." row first, sortable by
// column, with a summary line, double tap to open or download, and the keyboard copy, cut and paste
// asked for while the pointer is over it. It hands the pointer to its selection (ExplorerListSelection),
// its drag and drop (ExplorerListDragDrop) and its context menus (ExplorerListMenus). Every change of
// the file system goes through the handlers the explorer view gives it.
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
    // Whether a folder was given yet (before it, selectedFolder() is an empty item).
    bool hasFolder() const { return _hasFolder; }
    QList<FileItem> selectedItems() const { return _selection->items(); }
    // What the list's actions end in.
    const ExplorerViewHandlers& handlers() const { return _handlers; }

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
    const ExplorerListSelection& selection() const { return *_selection; }
    const ExplorerListDragDrop& dragDrop() const { return *_dragDrop; }
    const ExplorerListMenus& menus() const { return *_menus; }
    bool isPointerInside() const { return _pointerInside; }
    // The pane's border: green while a drop would be taken or a shortcut copy just took items, red
    // while a drop would be refused, transparent otherwise.
    QColor borderColor() const;

    // The list's own listing of a folder; tests put another source in.
    using ListingSource = std::function<QCoro::Task<FileItemListing>(FileItem folder)>;
    void setListingSource(ListingSource source) { _source = std::move(source); }

    // The settings-store key of the column widths a person dragged in the lists of a pane.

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
    void showEvent(QShowEvent* event) override;
    // Ctrl+A selects every entry, as the header's box does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<> loadListChildren(std::optional<ListSort> sort = std::nullopt);
    void showPage(Page page);
    void updateSummary();
    void updateBorder();
    void layoutColumns();
    // The widths a person gave the columns of this pane (0 for a column left to layoutColumns), kept
    // in the settings store per pane.
    QList<int> chosenColumnWidths() const;
    void onSectionResized(int column, int oldWidth, int width);
    void storeDraggedWidths();
    void retranslate();
    void onHeaderClicked(int section);

    void onDataRowSingleTap(int row, Qt::KeyboardModifiers modifiers);
    void onDataRowDoubleTap(int row);

    bool handleMouse(QMouseEvent* event);

    void actOnShortcut();
    // Where the rows of another folder start: a folder seen lately at the row it showed at the top,
    // any other at its top. A reload of the folder shown keeps the rows where they are.
    void placeRowsOf(const FileItem& folder, quint64 generation);
    void copySelectedItems(bool cut);
    void pasteItems();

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
    // The folder whose rows the model holds (Remote and Path), and the first row shown of folders left
    // lately, so that going back to one shows it where it was.
    QString _rowsOf;
    QHash<QString, int> _topRowOf;
    QString _error;

    QStackedWidget* _pages = nullptr;
    ProgressCircle* _spinner = nullptr;
    QFrame* _pane = nullptr;
    struct TextWidths {
        int date = 0;
        int type = 0;
        int size = 0;
    };
    TextWidths _textWidths; // the widest texts of the listing shown
    bool _layingOutColumns = false;
    QTableView* _table = nullptr;
    ExplorerListModel* _model = nullptr;
    ExplorerListDelegate* _delegate = nullptr;
    QLabel* _summaryLabel = nullptr;
    QLabel* _emptyLabel = nullptr;
    QWidget* _emptyPage = nullptr;
    QWidget* _errorPage = nullptr;
    QLabel* _errorLabel = nullptr;
    QPushButton* _retry = nullptr;

    std::unique_ptr<ExplorerListSelection> _selection;
    ExplorerListDragDrop* _dragDrop = nullptr;
    ExplorerListMenus* _menus = nullptr;

    int _hoveredRow = -1;
    // The press that may become a tap or a drag.
    int _pressRow = -1;
    QPoint _pressPos;
    bool _pressOnDragArea = false;
    bool _pointerInside = false;
};
