#include "ui/view/components/custom_container_in_dlg.h"

#include "ui/view/theme_notifier.h"

#include <QPainter>
#include <QVBoxLayout>

CustomContainerInDlg::CustomContainerInDlg(QWidget* child, std::optional<int> width, std::optional<int> height,
                                           const QMargins& padding, QWidget* parent)
    : QWidget(parent), _child(child)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(padding);
    box->addWidget(child);
    if (width)
        setFixedWidth(*width);
    if (height)
        setFixedHeight(*height);
    watchTheme(this, [this](const AppTheme& t) {
        setPalette(t.bodyPalette());
        update();
    });
}

void CustomContainerInDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(currentTheme().onPrimary);
    p.drawRoundedRect(rect(), 10, 10);
}
