#include "ui/view/remote/new_remote_loading_overlay.h"

#include "ui/util/icons.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/progress_circle.h"
#include "ui/view/theme_notifier.h"

#include <QToolButton>

namespace {
constexpr int kCircle = 48;
constexpr int kControl = 24;
} // namespace

ModalDialog* NewRemoteLoadingOverlay::open(QWidget* context, std::function<void()> onCloseControl)
{
    ModalDialogOptions options;
    options.placement = ModalDialogOptions::Placement::fill;
    options.dismissOnBarrier = false;
    options.dismissOnEscape = false;
    return DialogLayer::openIn(context, new NewRemoteLoadingOverlay(std::move(onCloseControl)), options);
}

NewRemoteLoadingOverlay::NewRemoteLoadingOverlay(std::function<void()> onCloseControl, QWidget* parent)
    : QWidget(parent), _onCloseControl(std::move(onCloseControl)), _progress(new ProgressCircle(kCircle, this)),
      _close(new QToolButton(this))
{
    setObjectName(QStringLiteral("newRemoteLoading"));
    _close->setObjectName(QStringLiteral("loadingCloseControl"));
    _close->setFixedSize(kControl, kControl);
    _close->setIconSize(QSize(kControl - 8, kControl - 8));
    _close->setCursor(Qt::PointingHandCursor);
    _close->setAutoRaise(true);
    _close->setVisible(static_cast<bool>(_onCloseControl)); // no control without something to end
    connect(_close, &QToolButton::clicked, this, [this] {
        if (_onCloseControl)
            _onCloseControl();
        ModalDialog::closeContaining(this);
    });
    watchTheme(this, [this](const AppTheme& t) {
        _close->setIcon(materialIcon(MaterialIcon::close, t.onBackground));
        _close->setStyleSheet(QStringLiteral("QToolButton{background:%1;border-radius:%2px;}")
                                  .arg(t.background.name())
                                  .arg(kControl / 2));
    });
}

void NewRemoteLoadingOverlay::resizeEvent(QResizeEvent*)
{
    const QPoint centre = rect().center();
    _progress->setGeometry(centre.x() - kCircle / 2, centre.y() - kCircle / 2, kCircle, kCircle);
    _close->move(centre.x() + kCircle / 2, centre.y() - kCircle / 2 - kControl);
}
