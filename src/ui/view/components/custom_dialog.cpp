#include "ui/view/components/custom_dialog.h"

#include "ui/util/icons.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/theme_notifier.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {
constexpr int kTitleFontSize = 25;

void styleTitle(QWidget* title, const AppTheme& theme)
{
    QPalette p = title->palette();
    p.setColor(QPalette::WindowText, theme.onSecondary);
    p.setColor(QPalette::ButtonText, theme.onSecondary);
    title->setPalette(p);
    title->setFont(theme.font(kTitleFontSize));
}
} // namespace

CustomDialog::CustomDialog(QWidget* title, QWidget* content, const QList<QWidget*>& actions,
                           std::optional<int> verticalMargin, QWidget* parent)
    : QWidget(parent), _title(title), _content(content), _actions(actions),
      _verticalMargin(verticalMargin.value_or(kDefaultVerticalMargin))
{
    setObjectName(QStringLiteral("customDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* titleBox = new QHBoxLayout;
    titleBox->setContentsMargins(24, 24, 24, 0);
    titleBox->addWidget(title);
    column->addLayout(titleBox);

    _contentBox = new QVBoxLayout;
    _contentBox->setContentsMargins(kHorizontalMargin, _verticalMargin, kHorizontalMargin, _verticalMargin);
    _contentBox->addWidget(content);
    column->addLayout(_contentBox, 1);

    if (!actions.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(24, 0, 24, 24);
        row->setSpacing(8);
        row->addStretch(1);
        for (QWidget* a : actions)
            row->addWidget(a);
        column->addLayout(row);
    }
    watchTheme(this, [this](const AppTheme&) { applyTheme(); });
}

QMargins CustomDialog::contentMargins() const
{
    return _contentBox->contentsMargins();
}

void CustomDialog::applyTheme()
{
    const AppTheme& theme = currentTheme();
    QPalette p = palette();
    p.setColor(QPalette::Window, theme.surface);
    p.setColor(QPalette::WindowText, theme.onSurface);
    setPalette(p);
    setFont(theme.font(theme.textTheme.bodyMedium));
    styleTitle(_title, theme);
    update();
}

void CustomDialog::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme.primary, 1));
    p.setBrush(theme.surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

QWidget* CustomDialog::titleRow(const QString& text, bool closable)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("dialogTitle"));
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    auto* label = new PlainLabel(text, row);
    label->setObjectName(QStringLiteral("dialogTitleText"));
    box->addWidget(label, 1);
    if (closable) {
        auto* close = new QToolButton(row);
        close->setObjectName(QStringLiteral("dialogCloseButton"));
        close->setAutoRaise(true);
        close->setIconSize(QSize(24, 24));
        close->setCursor(Qt::PointingHandCursor);
        watchTheme(close,
                   [close](const AppTheme& t) { close->setIcon(materialIcon(MaterialIcon::close, t.onSecondary)); });
        QObject::connect(close, &QToolButton::clicked, close, [close] { ModalDialog::closeContaining(close); });
        box->addWidget(close, 0, Qt::AlignTop);
    }
    return row;
}
