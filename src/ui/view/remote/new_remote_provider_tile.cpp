#include "ui/view/remote/new_remote_provider_tile.h"

#include "core/model/provider_item.h"
#include "core/model/remote_item.h"
#include "ui/util/icons.h"
#include "ui/util/remote_icon_painter.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/theme_notifier.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

NewRemoteProviderTile::NewRemoteProviderTile(const ProviderItem& provider, QWidget* parent)
    : QWidget(parent), _type(provider.name), _radio(new QRadioButton(this)), _icon(new QLabel(this)),
      _title(new PlainLabel(provider.name, this)), _subtitle(new PlainLabel(provider.description, this))
{
    setObjectName(QStringLiteral("providerTile_") + provider.name);
    setCursor(Qt::PointingHandCursor);
    _radio->setObjectName(QStringLiteral("providerRadio"));
    // The list decides which tile is chosen; the button only shows it.
    _radio->setAutoExclusive(false);
    _radio->setFocusPolicy(Qt::NoFocus);
    connect(_radio, &QRadioButton::clicked, this, [this] {
        _radio->setChecked(_selected);
        Q_EMIT tapped();
    });
    _icon->setObjectName(QStringLiteral("providerIcon"));
    _icon->setFixedSize(kIconSize, kIconSize);
    _title->setObjectName(QStringLiteral("providerName"));
    _subtitle->setObjectName(QStringLiteral("providerDescription"));
    _subtitle->setWordWrap(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 12, 6);
    row->setSpacing(10);
    row->addWidget(_radio, 0, Qt::AlignVCenter);
    row->addWidget(_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);

    watchTheme(this, [this](const AppTheme&) { restyle(); });
}

void NewRemoteProviderTile::restyle()
{
    const AppTheme& t = currentTheme();
    // The tiles stand in the dialog's body box: its text colour in both themes.
    _title->setLook(t.onSurface, t.textTheme.bodyLarge, QFont::Bold);
    QColor sub = t.onSurface;
    sub.setAlphaF(0.8f);
    _subtitle->setLook(sub, t.textTheme.bodyMedium);
    const auto image = getIconImage(RemoteItem(QStringLiteral("provider"), _type), kIconSize);
    _hasOwnIcon = image.has_value();
    if (image) {
        QPixmap pm = QPixmap::fromImage(*image);
        _icon->setPixmap(pm);
    } else {
        _icon->setPixmap(materialPixmap(MaterialIcon::help, kIconSize, QColor(0xFF9E9E9E), devicePixelRatioF()));
    }
    QPalette p = _radio->palette();
    p.setColor(QPalette::Highlight, t.primary);
    p.setColor(QPalette::WindowText, t.onSurface);
    _radio->setPalette(p);
    update();
}

void NewRemoteProviderTile::setSelected(bool selected)
{
    _selected = selected;
    _radio->setChecked(selected);
}

void NewRemoteProviderTile::paintEvent(QPaintEvent*)
{
    if (!_hovered)
        return;
    QColor c = currentTheme().primary;
    c.setAlphaF(0.15f);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(rect(), 6, 6);
}

void NewRemoteProviderTile::enterEvent(QEnterEvent*)
{
    _hovered = true;
    update();
}

void NewRemoteProviderTile::leaveEvent(QEvent*)
{
    _hovered = false;
    update();
}

void NewRemoteProviderTile::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void NewRemoteProviderTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}
