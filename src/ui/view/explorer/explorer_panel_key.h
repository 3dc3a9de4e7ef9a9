#pragma once

#include <QPointer>

#include <array>

class ExplorerPanelView;

// The handle through which code outside a pane reaches the pane of one index while it is shown.
class ExplorerPanelKey {
public:
    // The pane built with this key, or none while no pane of this index is shown.
    ExplorerPanelView* currentState() const;

private:
    friend class ExplorerPanelView;
    QPointer<ExplorerPanelView> _panel;
};

// One key per pane index 0, 1 and 2, for the life of the process.
std::array<ExplorerPanelKey, 3>& explorerPanelKeys();
