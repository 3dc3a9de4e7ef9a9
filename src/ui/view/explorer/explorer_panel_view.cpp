#include "view/explorer/explorer_panel_view.h"

#include "util/dprint.h"
#include "view/explorer/explorer_panel_key.h"
#include "view/theme_notifier.h"

ExplorerPanelView::ExplorerPanelView(bool isFirstPanel, int panelIndex, ExplorerPanelKey& key, QWidget* parent)
    : QFrame(parent), _key(key), _isFirstPanel(isFirstPanel), _panelIndex(panelIndex)
{
    setObjectName(QStringLiteral("explorerPanel%1").arg(panelIndex));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumWidth(0);
    _key._panel = this;
    setAutoFillBackground(true);
    watchTheme(this, [this](const AppTheme& t) {
        QPalette p = palette();
        p.setColor(QPalette::Window, t.background);
        setPalette(p);
    });
}

ExplorerPanelView::~ExplorerPanelView()
{
    if (_key._panel == this)
        _key._panel = nullptr;
}

void ExplorerPanelView::resetTabs()
{
    ++_resetCount;
    appLogDebug(QStringLiteral("resetTabs: panel %1").arg(_panelIndex));
}

void ExplorerPanelView::selectJobTab(const QString& remoteName)
{
    _jobTabRequests.append(remoteName);
    appLogDebug(QStringLiteral("selectJobTab: panel %1, %2").arg(_panelIndex).arg(remoteName));
}
