#include "ui/view/remote/new_remote_provider_page.h"

#include "core/l10n/app_localizations.h"
#include "ui/util/icons.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/connection/body_scroll_area.h"
#include "ui/view/remote/new_remote_dialog_state.h"
#include "ui/view/remote/new_remote_provider_tile.h"
#include "ui/view/theme_notifier.h"

#include <QAction>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

NewRemoteProviderPage::NewRemoteProviderPage(NewRemoteDialogState& state, QWidget* parent)
    : QWidget(parent), _state(state)
{
    setObjectName(QStringLiteral("providerPage"));
    const AppLocalizations& l = AppLocalizations::of();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* caption = new PlainLabel(l.search(), this);
    caption->setObjectName(QStringLiteral("searchLabel"));
    column->addWidget(caption);
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("providerSearchField"));
    _search->setPlaceholderText(l.searchByNameOrDescription());
    caption->setBuddy(_search);
    auto* glass = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
    glass->setObjectName(QStringLiteral("searchIcon"));
    _clear = _search->addAction(QIcon(), QLineEdit::TrailingPosition);
    _clear->setObjectName(QStringLiteral("clearSearch"));
    column->addWidget(_search);

    auto* listBody = new QWidget;
    listBody->setObjectName(QStringLiteral("providerList"));
    auto* rows = new QVBoxLayout(listBody);
    rows->setContentsMargins(0, 0, 8, 0);
    rows->setSpacing(2);
    for (const ProviderItem& p : _state.allProviders()) {
        auto* tile = new NewRemoteProviderTile(p, listBody);
        rows->addWidget(tile);
        _tiles.append(tile);
        connect(tile, &NewRemoteProviderTile::tapped, this, [this, tile] {
            switch (_state.selectProvider(tile->position())) {
            case NewRemoteDialogState::Selection::chosen:
                refresh();
                Q_EMIT providerChanged();
                break;
            case NewRemoteDialogState::Selection::kept:
                refresh();
                break;
            case NewRemoteDialogState::Selection::refused: {
                refresh();
                const AppLocalizations& t = AppLocalizations::of();
                showAlertDialog(this, t.error(), t.cannotChangeRemoteType(), t.ok());
                break;
            }
            }
        });
    }
    rows->addStretch(1);
    _scroll = bodyScrollArea(listBody, QStringLiteral("providerScroll"));
    column->addWidget(_scroll, 1);

    connect(_search, &QLineEdit::textChanged, this, &NewRemoteProviderPage::applySearch);
    connect(_clear, &QAction::triggered, this, [this] {
        if (_search->text().isEmpty())
            applySearch(QString()); // still drops the choice
        else
            _search->clear();
    });
    watchTheme(this, [caption, glass, this](const AppTheme& t) {
        caption->setLook(t.onSurface, t.textTheme.bodyMedium);
        glass->setIcon(materialIcon(MaterialIcon::search, t.onSurface));
        _clear->setIcon(materialIcon(MaterialIcon(0xe14c), t.onSurface)); // "clear"
    });
    refresh();
}

void NewRemoteProviderPage::applySearch(const QString& text)
{
    _state.setSearchText(text);
    refresh();
    Q_EMIT providerChanged();
}

void NewRemoteProviderPage::refresh()
{
    const QList<int> shown = _state.shownProviders();
    for (int i = 0; i < _tiles.size(); ++i) {
        NewRemoteProviderTile* tile = _tiles.at(i);
        const int position = shown.indexOf(i);
        tile->setPosition(position);
        tile->setVisible(position >= 0);
        tile->setSelected(position >= 0 && position == _state.selectedIndex());
    }
}

QList<NewRemoteProviderTile*> NewRemoteProviderPage::shownTiles() const
{
    QList<NewRemoteProviderTile*> out;
    for (int i : _state.shownProviders())
        out.append(_tiles.at(i));
    return out;
}

void NewRemoteProviderPage::scrollToSelected()
{
    const int selected = _state.selectedIndex();
    const QList<NewRemoteProviderTile*> tiles = shownTiles();
    if (selected < 0 || selected >= tiles.size())
        return;
    _scroll->widget()->layout()->activate();
    NewRemoteProviderTile* tile = tiles.at(selected);
    const int middle = tile->y() + tile->height() / 2 - _scroll->viewport()->height() / 2;
    _scroll->verticalScrollBar()->setValue(middle);
}
