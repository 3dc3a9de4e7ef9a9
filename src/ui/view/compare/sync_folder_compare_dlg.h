#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class ModalDialog;
class PlainLabel;
class QLabel;
class ProgressCircle;
class QButtonGroup;
class QPropertyAnimation;
class QPushButton;
class QTableView;
class QToolButton;
class SyncFolderCompareDlgState;

// Compares the folder of one explorer panel with the folder of the next one, tree against tree, and
// lists the differences as they are found: the user filters them by kind, reverses the sync direction,
// walks through rows and folders, picks other folders for either side, and copies or deletes single
// entries as tracked rclone jobs. 1280 x 720, or what the window leaves of it.
class SyncFolderCompareDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    // Opens the dialog for the location the explorer recorded for the panel; a click outside closes it.
    static ModalDialog* show(QWidget* context, int panelIndex);

    explicit SyncFolderCompareDlg(int panelIndex, QWidget* parent = nullptr);
    ~SyncFolderCompareDlg() override;

    int panelIndex() const { return _panelIndex; }
    SyncFolderCompareDlgState* state() const { return _state; }
    QTableView* list() const { return _list; }

    // Brings the visible row to the middle of the list (animated over 300 ms).
    void scrollToIndex(int visibleIndex);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The buttons' work, also for the keyboard.
    QCoro::Task<> pickFolder(bool leftSide);
    // A run of the two sides: none while the right side is not chosen, and for sides that lie inside
    // one another only when the user says so.
    QCoro::Task<> compare();
    QCoro::Task<> deleteSelected();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildFirstToolbar();
    QWidget* buildSecondToolbar();
    QWidget* buildFindFolderSmallAndLarge();
    QWidget* buildPathBar();
    QWidget* buildPathSide(bool leftSide);
    QWidget* buildStatusInfoView();
    void refresh();
    void refreshStatus();
    void refreshPaths();

    int _panelIndex;
    bool _started = false;
    SyncFolderCompareDlgState* _state;
    QTableView* _list = nullptr;
    QPointer<QPropertyAnimation> _scroll;
    QToolButton* _leftToRightButton = nullptr;
    QToolButton* _rightToLeftButton = nullptr;
    QList<QToolButton*> _filterButtons;
    ProgressCircle* _progress = nullptr;
    QPushButton* _stopButton = nullptr;
    QPushButton* _reloadButton = nullptr;
    QToolButton* _sizeSegment = nullptr;
    QToolButton* _countSegment = nullptr;
    QToolButton* _copyRightButton = nullptr;
    QToolButton* _copyLeftButton = nullptr;
    QToolButton* _deleteButton = nullptr;
    PlainLabel* _leftRemoteLabel = nullptr;
    PlainLabel* _rightRemoteLabel = nullptr;
    QLabel* _leftIcon = nullptr;
    QLabel* _rightIcon = nullptr;
    PlainLabel* _leftStatus = nullptr;
    PlainLabel* _middleStatus = nullptr;
    PlainLabel* _rightStatus = nullptr;
    PlainLabel* _unreadableStatus = nullptr;
    PlainLabel* _failureStatus = nullptr;
    QWidget* _statusLine = nullptr;
};
