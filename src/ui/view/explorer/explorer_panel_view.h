#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

class ExplorerPanelKey;

// One explorer pane of the main page: the frame the pane's tab strip and tab contents live in. For now it
// holds no tabs; it keeps what the main page asked of it, so that the page's side of the hand-over works
// and can be checked before the tabs arrive.
class ExplorerPanelView : public QFrame {
    Q_OBJECT
public:
    // `key` is the one of `panelIndex` in explorerPanelKeys(); it reaches this pane while it lives.
    ExplorerPanelView(bool isFirstPanel, int panelIndex, ExplorerPanelKey& key, QWidget* parent = nullptr);
    ~ExplorerPanelView() override;

    bool isFirstPanel() const { return _isFirstPanel; }
    int panelIndex() const { return _panelIndex; }

    // The pane drops its tabs (the connection changed).
    void resetTabs();
    // The pane shows that remote or local root, opening a tab for it when it has none.
    void selectJobTab(const QString& remoteName);

    int resetCount() const { return _resetCount; }
    // The remotes selectJobTab was asked for, oldest first.
    const QStringList& jobTabRequests() const { return _jobTabRequests; }

private:
    ExplorerPanelKey& _key;
    bool _isFirstPanel;
    int _panelIndex;
    int _resetCount = 0;
    QStringList _jobTabRequests;
};
