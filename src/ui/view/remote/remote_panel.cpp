#include "ui/view/remote/remote_panel.h"

#include "core/controller/remotes/new_remote_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/text/file_size_formatter.h"
#include "ui/util/icons.h"
#include "ui/util/mnemonic.h"
#include "ui/util/remote_icon_painter.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/delete_confirm_dialog.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/message_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/progress_circle.h"
#include "ui/view/components/transient_notification.h"
#include "ui/view/explorer/explorer_panel_key.h"
#include "ui/view/explorer/explorer_panel_view.h"
#include "ui/view/remote/new_remote_dialog.h"
#include "ui/view/theme_notifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace {

const QColor kCardBackground(Qt::white);
const QColor kCardBorder(0xE0, 0xE0, 0xE0);
const QColor kDivider(0xE0, 0xE0, 0xE0);
const QColor kButtonBorder(0xD0, 0xD0, 0xD0);
const QColor kTypeText(0x75, 0x75, 0x75);
const QColor kOpenIcon(0x19, 0x76, 0xD2);

constexpr int kCardRadius = 10;
constexpr int kManagerIconSize = 32;
constexpr qreal kNameBoxShare = 0.66;
constexpr int kSpinnerDiameter = 36; // a stroke of 4

QFont cardFont(qreal size, int weight = QFont::Normal)
{
    return currentTheme().font(size, weight);
}

QWidget* divider()
{
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, kDivider);
    line->setPalette(p);
    return line;
}

QPixmap dot(int diameter, const QColor& color, qreal dpr)
{
    QPixmap pm(QSize(diameter, diameter) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, diameter, diameter));
    return pm;
}

PlainLabel* cardLabel(const QString& text, const QColor& color, qreal size, int weight = QFont::Normal)
{
    auto* label = new PlainLabel(text);
    label->setLook(color, size, weight);
    return label;
}

} // namespace

RemotePanel::Metrics RemotePanel::metricsFor(int width)
{
    Metrics m;
    m.textSize = width < 100 ? 7 : width < 170 ? 11 : width < 200 ? 13 : 14;
    m.scale = width >= 160 ? 1.0 : 0.8;
    m.spacing = width >= 160 ? 4 : 1;
    return m;
}

QList<RemotePanel::PieSection> RemotePanel::showingSections(const RemoteAbout& about)
{
    QList<PieSection> sections;
    if (about.used() < 0 && about.free() < 0 && about.other() < 0)
        return sections;
    // A figure rclone left out counts as nothing rather than as -1 bytes.
    const qreal total = qreal(std::max<qint64>(about.used(), 0)) + qreal(std::max<qint64>(about.free(), 0));
    if (total <= 0)
        return sections;
    auto add = [&](qint64 bytes, const QColor& color) {
        if (bytes < 0)
            return;
        const qreal value = qreal(bytes) / total * 100;
        sections.append({value, color, QString::number(value, 'f', 1) + QLatin1Char('%')});
    };
    add(about.used(), kUsedColor);
    add(about.free(), kFreeColor);
    add(about.other(), kOtherColor);
    return sections;
}

int RemotePanel::sectionGap(int sectionCount)
{
    return sectionCount >= 3 ? 3 : 2;
}

RemotePanel::RemotePanel(RemoteItem remoteItem, std::function<void()> onChanged, bool isInExplorerPanel, int panelIndex,
                         QWidget* parent)
    : QFrame(parent), _remote(std::move(remoteItem)), _onChanged(std::move(onChanged)),
      _isInExplorerPanel(isInExplorerPanel), _panelIndex(panelIndex), _metrics(metricsFor(sizeHint().width()))
{
    setObjectName(QStringLiteral("remotePanel"));
    setProperty("remoteName", _remote.remoteName);
    setAttribute(Qt::WA_StyledBackground, false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(divider());
    _usage = new QWidget(this);
    _usage->setObjectName(QStringLiteral("usageArea"));
    _usageBox = new QVBoxLayout(_usage);
    _usageBox->setContentsMargins(6, 6, 6, 6);
    column->addWidget(_usage, 1);
    column->addWidget(divider());
    column->addWidget(buildButtonRow());
    column->addSpacing(7);

    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, [this] {
        const AppLocalizations& l = AppLocalizations::of();
        for (QPushButton* b : std::as_const(_buttons)) {
            const QString name = b->objectName();
            b->setText(asWritten(name == u"editButton" ? l.edit() : name == u"deleteButton" ? l.delete_() : l.open()));
        }
        showUsage();
    });
    applyMetrics();
    showUsage();
    makeChart();
}

QSize RemotePanel::sizeHint() const
{
    return _isInExplorerPanel ? QSize(180, 170) : QSize(210, 300);
}

QWidget* RemotePanel::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("remoteHeader"));
    _headerBox = new QHBoxLayout(header);
    _icon = new QLabel(header);
    _icon->setObjectName(QStringLiteral("remoteIcon"));
    _headerBox->addWidget(_icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    _name = new PlainLabel(_remote.remoteName, header);
    _name->setObjectName(QStringLiteral("remoteName"));
    _name->setToolTip(_remote.remoteName);
    _name->setToolTipDuration(-1);
    _type = new PlainLabel(_remote.type, header);
    _type->setObjectName(QStringLiteral("remoteType"));
    texts->addWidget(_name);
    texts->addWidget(_type);
    _headerBox->addLayout(texts);
    _headerBox->addStretch(1);
    return header;
}

QPushButton* RemotePanel::outlinedButton(const QString& text, const QString& name)
{
    auto* button = new QPushButton(asWritten(text), this);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    _buttons.append(button);
    return button;
}

QWidget* RemotePanel::buildButtonRow()
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("remoteButtons"));
    _buttonBox = new QHBoxLayout(row);
    _buttonBox->setContentsMargins(4, 6, 4, 0);
    _buttonBox->setSpacing(0);

    QPushButton* open = outlinedButton(l.open(), QStringLiteral("openButton"));
    open->setIcon(materialIcon(MaterialIcon::openInNew, kOpenIcon));
    open->setIconSize(QSize(16, 16));
    connect(open, &QPushButton::clicked, this, [this] { this->open(); });

    if (_isInExplorerPanel) {
        _buttonBox->addStretch(1);
        _buttonBox->addWidget(open);
        _buttonBox->addStretch(1);
        return row;
    }
    QPushButton* edit = outlinedButton(l.edit(), QStringLiteral("editButton"));
    QPushButton* remove = outlinedButton(l.delete_(), QStringLiteral("deleteButton"));
    connect(edit, &QPushButton::clicked, this, [this] { this->edit(); });
    connect(remove, &QPushButton::clicked, this, [this] { showDeleteConfirmation(); });
    _buttonBox->addStretch(1);
    _buttonBox->addWidget(edit);
    _buttonBox->addStretch(1);
    _buttonBox->addWidget(remove);
    _buttonBox->addSpacing(20);
    _buttonBox->addStretch(1);
    _buttonBox->addWidget(open);
    _buttonBox->addStretch(1);
    return row;
}

void RemotePanel::applyMetrics()
{
    const qreal s = _metrics.textSize;
    const qreal k = _metrics.scale;
    const int g = _metrics.spacing;
    const int w = width() > 0 && isVisible() ? width() : sizeHint().width();

    _headerBox->setContentsMargins(qRound((10 + g) * k), qRound(g * k), qRound((4 + g) * k), qRound(g * k));
    _headerBox->setSpacing(6 + g);
    const int iconSize = _isInExplorerPanel ? qRound(24 * k) : kManagerIconSize;
    if (const std::optional<QImage> image = getIconImage(_remote, iconSize)) {
        QPixmap pm = QPixmap::fromImage(*image);
        _icon->setPixmap(pm.scaled(QSize(iconSize, iconSize) * pm.devicePixelRatio(), Qt::KeepAspectRatio,
                                   Qt::SmoothTransformation));
        _icon->setFixedSize(iconSize, iconSize);
    } else {
        _icon->clear();
        _icon->setFixedSize(kManagerIconSize, kManagerIconSize);
    }

    _name->setLook(Qt::black, (s + 2) * k, QFont::Bold);
    _type->setLook(kTypeText, s * k);
    const int nameBox = qRound(w * kNameBoxShare);
    _name->setFixedWidth(nameBox);
    _type->setFixedWidth(nameBox);
    _name->setText(_name->fontMetrics().elidedText(_remote.remoteName, Qt::ElideRight, nameBox));
    _type->setText(_type->fontMetrics().elidedText(_remote.type, Qt::ElideRight, nameBox));

    const QString look = QStringLiteral("QPushButton{color:black;background:white;border:1px solid %1;"
                                        "border-radius:%2px;padding:%3px %4px;}"
                                        "QPushButton:hover{background:#F2F2F2;}"
                                        "QPushButton:disabled{color:#A0A0A0;}");
    for (QPushButton* b : std::as_const(_buttons)) {
        b->setFont(cardFont(s));
        const bool compact = _isInExplorerPanel;
        b->setStyleSheet(look.arg(kButtonBorder.name())
                             .arg(compact ? 5 : 8)
                             .arg(compact ? std::max(1, g / 2) : 3)
                             .arg(compact ? 6 + g : 8));
        if (compact)
            b->setMinimumSize(50, 30);
    }
}

void RemotePanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const Metrics next = metricsFor(width());
    const bool changed = next != _metrics;
    _metrics = next;
    applyMetrics();
    if (changed)
        showUsage();
}

void RemotePanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kCardBorder, 1));
    p.setBrush(kCardBackground);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

QCoro::Task<> RemotePanel::makeChart()
{
    QPointer<RemotePanel> self(this);
    const QString name = _remote.remoteName;
    std::optional<QString> failure;
    FetchRemoteList::AboutResult result;
    try {
        result = co_await FetchRemoteList::instance().fetchRemoteAbout(name);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // A time-out reads "Not measured"; any other failure shows its own text.
    if (failure)
        _failure = failure;
    else if (result.timeoutError)
        _failure = QString();
    else
        _about = result.about;
    showUsage();
}

void RemotePanel::showUsage()
{
    delete _usageContent;
    _usageContent = new QWidget(_usage);
    _usageContent->setObjectName(QStringLiteral("usageContent"));
    auto* column = new QVBoxLayout(_usageContent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    _usageBox->addWidget(_usageContent);

    const AppLocalizations& l = AppLocalizations::of();
    const qreal s = _metrics.textSize;
    const qreal k = _metrics.scale;
    auto centred = [&](QWidget* w) { column->addWidget(w, 0, Qt::AlignCenter); };

    if (!isUsageShown()) {
        column->addStretch(1);
        centred(new ProgressCircle(kSpinnerDiameter));
        column->addStretch(1);
    } else if (_failure) {
        auto* label = cardLabel(_failure->isEmpty() ? l.notMeasured() : *_failure, Qt::black,
                                currentTheme().textTheme.bodyMedium);
        label->setObjectName(QStringLiteral("usageMessage"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(label);
        column->addStretch(1);
    } else {
        QList<QWidget*> rows;
        if (_about->used() != -1)
            rows.append(buildTwoColorTextWithDot(l.used(), _about->used(), kUsedColor, s, k));
        if (_about->free() != -1)
            rows.append(buildTwoColorTextWithDot(l.free(), _about->free(), kFreeColor, s, k));
        if (_about->other() != -1)
            rows.append(buildTwoColorTextWithDot(l.other(), _about->other(), kOtherColor, s, k));
        if (rows.isEmpty()) {
            auto* label = cardLabel(l.notMeasured(), Qt::black, s);
            label->setObjectName(QStringLiteral("usageMessage"));
            column->addStretch(1);
            centred(label);
            column->addStretch(1);
        } else {
            const QList<PieSection> sections = showingSections(*_about);
            if (!_isInExplorerPanel && !sections.isEmpty())
                column->addWidget(buildPie(sections), 1);
            else
                column->addStretch(1);
            for (QWidget* row : rows)
                centred(row);
            if (_isInExplorerPanel || sections.isEmpty())
                column->addStretch(1);
        }
    }
    _usageContent->show();
    Q_EMIT usageUpdated();
}

QWidget* RemotePanel::buildPie(const QList<PieSection>& sections)
{
    return new RemoteUsageChart(sections, sectionGap(int(sections.size())), std::max<qreal>(8, _metrics.textSize - 4));
}

QWidget* RemotePanel::buildTwoColorTextWithDot(const QString& label, qint64 bytes, const QColor& color, qreal textSize,
                                               qreal scale)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("legendRow"));
    row->setFixedWidth(qRound(130 * scale));
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    const int diameter = std::max(1, qRound(textSize - 2));
    auto* mark = new QLabel(row);
    mark->setObjectName(QStringLiteral("legendDot"));
    mark->setFixedSize(diameter, diameter);
    mark->setPixmap(dot(diameter, color, devicePixelRatioF()));
    box->addWidget(mark, 0, Qt::AlignVCenter);
    box->addSpacing(5);
    auto* name = cardLabel(label, Qt::black, textSize * scale);
    name->setObjectName(QStringLiteral("legendLabel"));
    box->addWidget(name, 1);
    auto* figure =
        cardLabel(FileSizeFormatter::readableFileSize(bytes), readableOn(color, kCardBackground), textSize * scale);
    figure->setObjectName(QStringLiteral("legendFigure"));
    box->addWidget(figure);
    return row;
}

void RemotePanel::open()
{
    const int index = _panelIndex;
    const QString name = _remote.remoteName;
    if (!_isInExplorerPanel)
        ModalDialog::closeContaining(this);
    if (index < 0 || index >= int(explorerPanelKeys().size()))
        return;
    if (ExplorerPanelView* panel = explorerPanelKeys()[size_t(index)].currentState())
        panel->addTab(name);
}

void RemotePanel::edit()
{
    NewRemoteDialog::show(this, _onChanged, AppLocalizations::of().editRemote(), _remote.remoteName);
}

QCoro::Task<> RemotePanel::showDeleteConfirmation()
{
    QPointer<RemotePanel> self(this);
    const QString name = _remote.remoteName;
    const QVariant answer = co_await awaitResult(openDeleteConfirmation(this, AppLocalizations::of().sureToDelete(name),
                                                                        QStringLiteral("deleteRemoteConfirmation")));
    if (!self || !answer.toBool())
        co_return;
    // The notice goes to the window, which outlives the card that the refreshed list may remove.
    const QPointer<QWidget> window = this->window();
    const std::function<void()> onChanged = _onChanged;
    const bool deleted = co_await NewRemoteController::instance().deleteRemote(name);
    if (!deleted) {
        if (window)
            TransientNotification::show(window, AppLocalizations::of().error(),
                                        AppLocalizations::of().failedToDeleteRemote());
        co_return;
    }
    if (onChanged)
        onChanged();
}
