#include "ui/view/explorer/explorer_panel_key.h"

#include "ui/view/explorer/explorer_panel_view.h"

ExplorerPanelView* ExplorerPanelKey::currentState() const
{
    return _panel.data();
}

std::array<ExplorerPanelKey, 3>& explorerPanelKeys()
{
    static std::array<ExplorerPanelKey, 3> keys;
    return keys;
}
