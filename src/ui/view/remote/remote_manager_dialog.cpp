#include "ui/view/remote/remote_manager_dialog.h"

#include "core/controller/remotes/remote_panel_provider.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "ui/util/icons.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/connection/body_scroll_area.h"
#include "ui/view/remote/new_remote_dialog.h"
#include "ui/view/remote/remote_panel.h"
#include "ui/view/theme_notifier.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kGridSpacing = 16;
constexpr int kBodyPadding = 16;
constexpr int kBodyHeight = 640;
constexpr int kPlusSize = 64;
constexpr int kScrollBarAllowance = 24;

} // namespace

ModalDialog* RemoteManagerDialog::show(QWidget* context)
{
    auto* manager = new RemoteManagerDialog;
    const int width = kColumns * kCardWidth + (kColumns - 1) * kGridSpacing + 2 * kBodyPadding + kScrollBarAllowance;
    auto* body = new CustomContainerInDlg(manager, width, kBodyHeight,
                                          QMargins(kBodyPadding, kBodyPadding, kBodyPadding, kBodyPadding));
    auto* frame = new CustomDialog(CustomDialog::titleRow(AppLocalizations::of().remoteManager()), body);
    frame->setObjectName(QStringLiteral("remoteManager"));
    QObject::connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, frame, [frame] {
        if (auto* title = frame->title()->findChild<QLabel*>())
            title->setText(AppLocalizations::of().remoteManager());
    });
    ModalDialog* dialog = DialogLayer::openIn(context, frame);
    if (dialog)
        fetchRemoteListProvider().init(); // the grid follows the list once it has been read again
    return dialog;
}

RemoteManagerDialog::RemoteManagerDialog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("remoteManagerDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGridSpacing / 2);
    _failure = new PlainLabel(QString(), this);
    _failure->setObjectName(QStringLiteral("remoteListFailed"));
    _failure->setWordWrap(true);
    _failure->hide();
    watchTheme(this, [this](const AppTheme& t) { _failure->setLook(t.error, t.textTheme.bodyMedium); });
    column->addWidget(_failure);
    connect(&fetchRemoteListProvider(), &StateHolderBase::changed, this, &RemoteManagerDialog::rebuild);
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, &RemoteManagerDialog::rebuild);
    rebuild();
}

QList<RemotePanel*> RemoteManagerDialog::cards() const
{
    QList<RemotePanel*> cards;
    if (!_grid)
        return cards;
    // In the grid's order, which is the order of the remote list.
    QLayout* grid = _grid->layout();
    for (int i = 0; i < grid->count(); ++i)
        if (auto* card = qobject_cast<RemotePanel*>(grid->itemAt(i)->widget()))
            cards.append(card);
    return cards;
}

void RemoteManagerDialog::rebuild()
{
    const int scrolled = _scroll ? _scroll->verticalScrollBar()->value() : 0;
    if (_scroll) {
        // A card's button may be the caller: take the old grid out now, free it later.
        _scroll->hide();
        _scroll->setParent(nullptr);
        _scroll->deleteLater();
    }
    const bool failed = fetchRemoteListProvider().listFailed();
    _failure->setText(failed ? AppLocalizations::of().remoteListFailed() : QString());
    _failure->setVisible(failed);
    _grid = new QWidget;
    _grid->setObjectName(QStringLiteral("remoteGrid"));
    auto* grid = new QGridLayout(_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kGridSpacing);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    const QPointer<RemoteManagerDialog> self(this);
    int index = 0;
    for (const RemoteItem& remote : fetchRemoteListProvider().remoteItems()) {
        auto* card = new RemotePanel(
            remote,
            [self] {
                if (self)
                    self->rebuild();
            },
            false, 0);
        card->setFixedSize(kCardWidth, kCardHeight);
        grid->addWidget(card, index / kColumns, index % kColumns);
        ++index;
    }
    _tile = buildNewRemoteTile();
    grid->addWidget(_tile, index / kColumns, index % kColumns);

    _scroll = bodyScrollArea(_grid, QStringLiteral("remoteGridScroll"));
    layout()->addWidget(_scroll);
    _scroll->show();
    _scroll->verticalScrollBar()->setValue(scrolled);
    Q_EMIT rebuilt();
}

QToolButton* RemoteManagerDialog::buildNewRemoteTile()
{
    auto* tile = new QToolButton;
    tile->setObjectName(QStringLiteral("newRemoteTile"));
    tile->setFixedSize(kCardWidth, kCardHeight);
    tile->setToolTip(AppLocalizations::of().newRemote());
    tile->setIcon(materialIcon(MaterialIcon::add, QColor(0x75, 0x75, 0x75)));
    tile->setIconSize(QSize(kPlusSize, kPlusSize));
    tile->setCursor(Qt::PointingHandCursor);
    const QColor hover = currentTheme().primary;
    tile->setStyleSheet(
        QStringLiteral("QToolButton{background:white;border:1px solid #E0E0E0;border-radius:10px;}"
                       "QToolButton:hover{background:%1;border:1px solid %2;}")
            .arg(QColor(hover.red(), hover.green(), hover.blue(), 30).name(QColor::HexArgb), hover.name()));
    // The new remote reaches the grid through the refreshed remote list; the tile only redraws.
    const QPointer<QToolButton> redraw(tile);
    connect(tile, &QToolButton::clicked, this, [this, redraw] {
        NewRemoteDialog::show(
            this,
            [redraw] {
                if (redraw)
                    redraw->update();
            },
            AppLocalizations::of().newRemote());
    });
    return tile;
}
