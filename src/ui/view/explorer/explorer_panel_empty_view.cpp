#include "ui/view/explorer/explorer_panel_empty_view.h"

#include "core/controller/remotes/remote_panel_provider.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "ui/util/icons.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/remote/new_remote_dialog.h"
#include "ui/view/remote/remote_panel.h"
#include "ui/view/theme_notifier.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr int kSpacing = 12;
constexpr int kCardHeight = 210;
constexpr int kPictureSize = 160;

// A bordered tile that opens the new-remote wizard; light grey while the pointer is over it.
class AddYourStorageTile : public QFrame {
public:
    explicit AddYourStorageTile(std::function<void()> onTap, QWidget* parent = nullptr)
        : QFrame(parent), _onTap(std::move(onTap))
    {
        setObjectName(u"addYourStorage"_s);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto* column = new QVBoxLayout(this);
        // Narrow enough sides that the longest word of the text ("almacenamiento") fits a pane of three.
        column->setContentsMargins(24, 30, 24, 30);
        column->setSpacing(0);
        auto* picture = new QLabel;
        picture->setObjectName(u"addYourStoragePicture"_s);
        picture->setAlignment(Qt::AlignCenter);
        picture->setFixedSize(kPictureSize, kPictureSize);
        column->addWidget(picture, 0, Qt::AlignHCenter);
        column->addSpacing(20);
        auto* text = new PlainLabel(AppLocalizations::of().addYourStorage());
        text->setObjectName(u"addYourStorageText"_s);
        QFont f = text->font();
        f.setPointSize(20);
        f.setBold(true);
        text->setFont(f);
        text->setAlignment(Qt::AlignCenter);
        // In a pane of three the longer languages ("Añada su almacenamiento") take two lines rather than
        // pushing the tile past the pane's edge, where the scroll area cuts it off.
        text->setWordWrap(true);
        column->addWidget(text);
        connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, text,
                [text] { text->setText(AppLocalizations::of().addYourStorage()); });
        watchTheme(this, [this, picture, text](const AppTheme& t) {
            const QColor ink = t.bodyPalette().color(QPalette::WindowText);
            QColor grey = ink;
            grey.setAlphaF(0.3);
            picture->setPixmap(materialPixmap(MaterialIcon::cloud, kPictureSize, grey, picture->devicePixelRatioF()));
            QPalette p = text->palette();
            p.setColor(QPalette::WindowText, grey);
            text->setPalette(p);
            _face = t.surface;
            _hoverFace = t.brightness == Global::Brightness::dark ? t.surface.lighter(130) : QColor(0xEE, 0xEE, 0xEE);
            _border = grey;
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(_border, 1));
        p.setBrush(underMouse() ? _hoverFace : _face);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }

private:
    std::function<void()> _onTap;
    QColor _face, _hoverFace, _border;
};
} // namespace

ExplorerPanelEmptyView::ExplorerPanelEmptyView(int panelIndex, QWidget* parent)
    : QFrame(parent), _panelIndex(panelIndex), _scroll(new QScrollArea(this))
{
    setObjectName(u"explorerPanelEmptyView"_s);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    box->addWidget(_scroll);
    // Queued: the list may change from inside a card's own handler (a deleted remote).
    connect(&fetchRemoteListProvider(), &FetchRemoteList::changed, this, &ExplorerPanelEmptyView::followList,
            Qt::QueuedConnection);
    rebuild();
}

int ExplorerPanelEmptyView::columnsFor(int width)
{
    if (width >= 700)
        return 4;
    if (width >= 500)
        return 3;
    return 2;
}

QList<RemotePanel*> ExplorerPanelEmptyView::cards() const
{
    return _cards;
}

void ExplorerPanelEmptyView::rebuild()
{
    if (QWidget* old = _scroll->takeWidget())
        old->deleteLater();
    _cards.clear();
    _tile = nullptr;
    _failure = nullptr;
    _grid = nullptr;
    _columns = 0;
    _content = new QWidget;
    _content->setObjectName(u"emptyViewContent"_s);
    _content->setAutoFillBackground(false);
    auto* centre = new QVBoxLayout(_content);
    centre->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    const QList<RemoteItem> remotes = fetchRemoteListProvider().remoteItems();
    const bool failed = fetchRemoteListProvider().listFailed();
    _shown = remotes;
    _shownFailed = failed;
    if (failed) {
        auto* notice = new PlainLabel(AppLocalizations::of().remoteListFailed());
        notice->setObjectName(u"remoteListFailed"_s);
        notice->setWordWrap(true);
        notice->setAlignment(Qt::AlignCenter);
        notice->setLook(currentTheme().error, currentTheme().textTheme.bodyMedium);
        _failure = notice;
        if (remotes.isEmpty())
            centre->addStretch(1);
        // The panel's whole width, so that the wrapped text gets the height it needs.
        centre->addWidget(notice);
    }
    if (remotes.isEmpty() && failed) {
        // Not the invitation to add storage: rclone did not say there is none.
        centre->addStretch(1);
    } else if (remotes.isEmpty()) {
        QPointer<ExplorerPanelEmptyView> self(this);
        _tile = new AddYourStorageTile([self] {
            if (!self)
                return;
            NewRemoteDialog::show(
                self,
                [self] {
                    if (self)
                        self->rebuild();
                },
                AppLocalizations::of().newRemote());
        });
        centre->addStretch(1);
        centre->addWidget(_tile, 0, Qt::AlignCenter);
        centre->addStretch(1);
    } else {
        auto* area = new QWidget;
        area->setMaximumWidth(kMaxArea);
        _grid = new QGridLayout(area);
        _grid->setContentsMargins(0, 0, 0, 0);
        _grid->setSpacing(kSpacing);
        QPointer<ExplorerPanelEmptyView> self(this);
        for (const RemoteItem& remote : remotes) {
            auto* card = new RemotePanel(
                remote,
                [self] {
                    if (self)
                        QMetaObject::invokeMethod(self, &ExplorerPanelEmptyView::rebuild, Qt::QueuedConnection);
                },
                true, _panelIndex);
            card->setFixedHeight(kCardHeight);
            _cards.append(card);
        }
        centre->addStretch(1);
        centre->addWidget(area, 0, Qt::AlignHCenter);
        centre->addStretch(1);
        placeCards();
    }
    _scroll->setWidget(_content);
}

void ExplorerPanelEmptyView::placeCards()
{
    if (!_grid)
        return;
    const int columns = columnsFor(width());
    if (columns == _columns)
        return;
    _columns = columns;
    for (RemotePanel* card : _cards)
        _grid->removeWidget(card);
    for (int i = 0; i < _cards.size(); ++i)
        _grid->addWidget(_cards[i], i / columns, i % columns);
    const int areaWidth = std::min(kMaxArea, std::max(0, width() - 2 * kSpacing));
    if (QWidget* area = _grid->parentWidget())
        area->setFixedWidth(areaWidth);
}

namespace {
bool sameRemotes(const QList<RemoteItem>& a, const QList<RemoteItem>& b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const RemoteItem& x, const RemoteItem& y) {
        return x.remoteName == y.remoteName && x.type == y.type && x.provider == y.provider && x.options == y.options;
    });
}
} // namespace

void ExplorerPanelEmptyView::followList()
{
    // Each showing reads the list again; the cards are made anew only when it says something new.
    const FetchRemoteList& list = fetchRemoteListProvider();
    if (_content && list.listFailed() == _shownFailed && sameRemotes(list.remoteItems(), _shown))
        return;
    rebuild();
}

void ExplorerPanelEmptyView::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Remotes made outside the program (`rclone config create`) get their cards when the cards show.
    fetchRemoteListProvider().fetchAllRemoteDetails();
}

void ExplorerPanelEmptyView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    _columns = 0;
    placeCards();
}
