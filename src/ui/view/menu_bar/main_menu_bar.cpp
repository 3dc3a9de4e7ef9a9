#include "ui/view/menu_bar/main_menu_bar.h"

#include "core/controller/program/settings_controller.h"
#include "core/controller/program/update_checker.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/log/program_log.h"
#include "core/settings/settings_registry.h"
#include "core/settings/settings_store.h"
#include "ui/util/icons.h"
#include "ui/view/about/vantyx_about_dialog.h"
#include "ui/view/app_theme.h"
#include "ui/view/components/custom_menu_item.h"
#include "ui/view/connection/connection_manager_dialog.h"
#include "ui/view/mount_and_sync/job_manager.h"
#include "ui/view/mount_and_sync/mount_manager_dlg.h"
#include "ui/view/remote/new_remote_dialog.h"
#include "ui/view/remote/remote_manager_dialog.h"
#include "ui/view/settings/settings_dialog.h"
#include "ui/view/theme_notifier.h"
#include "ui/view/window_util.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Glyphs of the icon font that the shared list does not name yet.
constexpr char16_t kWindow = 0xf088, kAddToDrive = 0xe65c, kCases = 0xe992, kConnectWithoutContact = 0xf223,
                   kBrowserUpdated = 0xe7cf, kMail = 0xe158, kAccountCircle = 0xe853, kKeyboardArrowUp = 0xe316,
                   kPushPin = 0xf10d, kVerticalSplit = 0xe949, kViewColumn = 0xe8ec, kSplitscreen = 0xf06d;

QIcon glyph(char16_t code, const QColor& color, bool quarterTurn = false)
{
    QPixmap pm = materialPixmap(MaterialIcon(code), 20, color, 2.0);
    if (quarterTurn)
        pm = pm.transformed(QTransform().rotate(90));
    return QIcon(pm);
}

QColor alpha(QColor c, qreal a)
{
    c.setAlphaF(a);
    return c;
}

// The lines of a command label. A label breaks only where its text has a line break or between words:
// left to the text layout, a long German word is cut at both ends and a Japanese or Chinese label
// breaks inside a word, because both scripts may break between any two characters. What still does not
// fit in two lines ends in an ellipsis.
QStringList labelLines(const QString& label, const QFontMetrics& metrics, int width)
{
    constexpr int kMaxLines = 2;
    QStringList lines;
    for (const QString& paragraph : label.split(u'\n')) {
        QString line;
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? word : line + u' ' + word;
            if (line.isEmpty() || metrics.horizontalAdvance(joined) <= width) {
                line = joined;
            } else {
                lines.append(line);
                line = word;
            }
        }
        lines.append(line);
    }
    bool cut = lines.size() > kMaxLines;
    if (cut)
        lines = QStringList{lines.first(), lines.mid(1).join(u' ')};
    for (QString& line : lines) {
        if (metrics.horizontalAdvance(line) > width) {
            line = metrics.elidedText(line, Qt::ElideRight, width);
            cut = false;
        }
    }
    if (cut)
        lines.last() = metrics.elidedText(lines.last() + QChar(0x2026), Qt::ElideRight, width);
    return lines;
}
} // namespace

MainMenuBar::MainMenuBar(SettingsStore& store, std::function<int()> paneCount, std::function<void()> toggleViewCount,
                         std::function<void()> toggleLayout, QWidget* parent)
    : QWidget(parent), _store(store), _paneCount(std::move(paneCount)), _toggleViewCount(std::move(toggleViewCount)),
      _toggleLayout(std::move(toggleLayout))
{
    setObjectName(QStringLiteral("mainMenuBar"));
    // As high as the tab row and the panel (while it shows), never stretched by the page.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* tabRow = new QWidget(this);
    tabRow->setObjectName(QStringLiteral("menuTabRow"));
    tabRow->setFixedHeight(kTabRowHeight);
    tabRow->setAttribute(Qt::WA_StyledBackground);
    auto* tabScroll = new QScrollArea(tabRow);
    tabScroll->setFrameShape(QFrame::NoFrame);
    tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* tabs = new QWidget;
    auto* tabBox = new QHBoxLayout(tabs);
    tabBox->setContentsMargins(0, 0, 0, 0);
    tabBox->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        auto* item = new CustomMenuItem(
            QString(), i == _selected, [this, i] { selectMenu(i); }, 60, tabs);
        item->setObjectName(QStringLiteral("menuTab%1").arg(i));
        _tabs.append(item);
        tabBox->addWidget(item);
    }
    tabBox->addStretch();
    tabScroll->setWidget(tabs);
    tabScroll->setWidgetResizable(true);
    auto* tabRowBox = new QHBoxLayout(tabRow);
    tabRowBox->setContentsMargins(0, 0, 0, 0);
    tabRowBox->addWidget(tabScroll);
    column->addWidget(tabRow);

    _panelBox = new QWidget(this);
    _panelBox->setObjectName(QStringLiteral("menuPanelBox"));
    _panelLayout = new QVBoxLayout(_panelBox);
    _panelLayout->setContentsMargins(0, 0, 0, 0);
    _panelLayout->setSpacing(0);
    _panelBox->setMaximumHeight(kPanelHeight + 1);
    _panelBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(_panelBox);

    watchTheme(this, [tabRow, tabScroll, this](const AppTheme& theme) {
        tabRow->setStyleSheet(QStringLiteral("#menuTabRow{background:%1;}").arg(theme.primary.name()));
        tabScroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget{background:transparent;}"));
        _panelTab = -2;
        rebuild();
    });
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, [this] {
        retitle();
        _panelTab = -2;
        rebuild();
    });
    connect(&SettingsController::instance(), &StateHolderBase::changed, this, [this] { refreshIcons(); });
    retitle();
    loadMenuVisibility();
}

CustomMenuItem* MainMenuBar::tab(int index) const
{
    return index >= 0 && index < _tabs.size() ? _tabs[index] : nullptr;
}

QToolButton* MainMenuBar::commandButton(const QString& key) const
{
    return _panel ? _panel->findChild<QToolButton*>(key) : nullptr;
}

int MainMenuBar::calculateTextWidth(const QString& text)
{
    return QFontMetrics(currentTheme().font(12, QFont::Bold)).horizontalAdvance(text);
}

qreal MainMenuBar::labelPointSize()
{
    const QString name = AppLocalizations::of().localeName();
    return name == QLatin1String("ko") || name == QLatin1String("ja") || name.startsWith(QLatin1String("zh")) ? 12 : 11;
}

bool MainMenuBar::launchURL(const QString& link)
{
    return VantyxAboutDialog::launchURL(link);
}

void MainMenuBar::retitle()
{
    const AppLocalizations& l = AppLocalizations::of();
    const QStringList titles{l.home(), l.remote(), l.settings(), l.help()};
    for (int i = 0; i < _tabs.size(); ++i) {
        _tabs[i]->setTitle(titles[i]);
        _tabs[i]->setFixedWidth(calculateTextWidth(titles[i]) + 30);
    }
}

void MainMenuBar::loadMenuVisibility()
{
    _pinned = AppSettings::menuVisible.read(_store);
    if (!_pinned)
        _selected = -1;
    _shownBefore = isPanelShown();
    _panelBox->setMaximumHeight(_shownBefore ? kPanelHeight + 1 : 0);
    rebuild();
}

void MainMenuBar::saveMenuVisibility(bool visible)
{
    AppSettings::menuVisible.write(_store, visible);
}

void MainMenuBar::toggleMenuVisibility()
{
    _openWhileUnpinned = false;
    _pinned = !_pinned;
    if (!_pinned)
        _selected = -1;
    saveMenuVisibility(_pinned);
    // The pin button shows the new state.
    _panelTab = -2;
    rebuild();
}

void MainMenuBar::selectMenu(int index)
{
    if (_openWhileUnpinned && index == _selected) {
        _openWhileUnpinned = false;
        _selected = -1;
        rebuild();
        return;
    }
    if (!_pinned)
        _openWhileUnpinned = true;
    _selected = index;
    rebuild();
}

void MainMenuBar::closeIfUnpinned()
{
    if (_pinned)
        return;
    _openWhileUnpinned = false;
    _selected = -1;
    rebuild();
}

void MainMenuBar::rebuild()
{
    for (int i = 0; i < _tabs.size(); ++i)
        _tabs[i]->setSelected(i == _selected);
    const bool shown = isPanelShown();
    if (shown && _panelTab != _selected)
        buildPanel();
    if (shown == _shownBefore)
        return;
    _shownBefore = shown;
    // Bounce in when the panel comes, bounce out when it goes; each fades while its height changes
    // from its top edge.
    if (_animation)
        _animation->stop();
    auto* effect = new QGraphicsOpacityEffect(_panelBox);
    _panelBox->setGraphicsEffect(effect);
    auto* group = new QParallelAnimationGroup(this);
    auto* height = new QPropertyAnimation(_panelBox, "maximumHeight", group);
    height->setDuration(kAnimationMs);
    height->setStartValue(_panelBox->maximumHeight());
    height->setEndValue(shown ? kPanelHeight + 1 : 0);
    height->setEasingCurve(shown ? QEasingCurve::InBounce : QEasingCurve::OutBounce);
    auto* fade = new QPropertyAnimation(effect, "opacity", group);
    fade->setDuration(kAnimationMs);
    fade->setStartValue(shown ? 0.0 : 1.0);
    fade->setEndValue(shown ? 1.0 : 0.0);
    connect(group, &QAbstractAnimation::finished, _panelBox, [this] { _panelBox->setGraphicsEffect(nullptr); });
    _animation = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget* MainMenuBar::separator()
{
    auto* holder = new QWidget;
    holder->setFixedSize(6 + 5 + 1 + 5 + 6, kPanelHeight);
    auto* line = new QWidget(holder);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setGeometry(11, 11, 1, 50);
    line->setStyleSheet(
        QStringLiteral("background:%1;").arg(alpha(currentTheme().onSurface, 0.3).name(QColor::HexArgb)));
    return holder;
}

QWidget* MainMenuBar::buildMenuButton(const QString& key, const QIcon& icon, const QString& label,
                                      std::function<void()> action)
{
    const AppTheme& theme = currentTheme();
    const QColor base = theme.isDark() ? theme.onPrimary : theme.onSurface;
    auto* column = new QWidget;
    column->setFixedWidth(kButtonWidth);
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(0, 8, 0, 0);
    box->setSpacing(4);
    auto* button = new QToolButton(column);
    button->setObjectName(key);
    button->setFixedSize(32, 32);
    button->setIcon(icon);
    button->setIconSize(QSize(20, 20));
    button->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:1px solid %3;border-radius:8px;}"
                                         "QToolButton:hover{background:%2;}QToolButton:pressed{background:%3;}")
                              .arg(alpha(base, 0.1).name(QColor::HexArgb), alpha(base, 0.2).name(QColor::HexArgb),
                                   alpha(base, 0.4).name(QColor::HexArgb)));
    auto* text = new QLabel(column);
    text->setObjectName(key + QStringLiteral("Label"));
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = theme.font(labelPointSize());
    text->setFont(font);
    const QFontMetrics metrics(font);
    text->setText(labelLines(label, metrics, kButtonWidth).join(u'\n'));
    text->setToolTip(label);
    text->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
    text->setStyleSheet(QStringLiteral("color:%1;").arg(theme.onSecondary.name()));
    box->addWidget(button, 0, Qt::AlignHCenter);
    box->addWidget(text);
    box->addStretch();
    connect(button, &QToolButton::clicked, this, [this, action = std::move(action)] {
        closeIfUnpinned();
        if (action)
            action();
    });
    return column;
}

void MainMenuBar::refreshIcons()
{
    _panelTab = -2;
    if (isPanelShown())
        buildPanel();
}

bool MainMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _emptyArea && event->type() == QEvent::MouseButtonRelease)
        closeIfUnpinned();
    return QWidget::eventFilter(watched, event);
}

void MainMenuBar::buildPanel()
{
    if (_panel) {
        // A command of the panel itself (View count, Layout) rebuilds it while its button is still
        // handling the click: the old panel goes once that click is over, out of sight meanwhile.
        QWidget* old = _panel;
        _panel = nullptr;
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    _emptyArea = nullptr;
    _pin = nullptr;
    _panelTab = _selected;
    if (_selected < 0 || _selected > 3)
        return;
    const AppTheme& theme = currentTheme();
    const AppLocalizations& l = AppLocalizations::of();
    const QColor base = theme.isDark() ? theme.onPrimary : theme.onSurface;

    auto* panel = new QWidget(_panelBox);
    panel->setObjectName(QStringLiteral("menuPanel%1").arg(_selected));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* rowWidget = new QWidget(panel);
    rowWidget->setFixedHeight(kPanelHeight);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(8);
    QWidget* context = this;

    auto newWindow = [&] {
        return buildMenuButton(QStringLiteral("newWindow"), glyph(kWindow, base), l.newWindow(),
                               [] { createClientWindow(); });
    };
    auto newRemote = [&] {
        return buildMenuButton(
            QStringLiteral("newRemoteMenuBar"), glyph(0xe145, base), l.newRemoteMenuBar(),
            [context] { NewRemoteDialog::show(context, {}, AppLocalizations::of().newRemote(), std::nullopt); });
    };
    auto remoteManager = [&] {
        return buildMenuButton(QStringLiteral("remoteManagerMenuBar"), glyph(0xe1db, base), l.remoteManagerMenuBar(),
                               [context] { RemoteManagerDialog::show(context); });
    };
    auto mountManager = [&] {
        return buildMenuButton(QStringLiteral("mountManagerMenuBar"), glyph(kAddToDrive, base), l.mountManagerMenuBar(),
                               [context] { MountManagerDlg::show(context); });
    };
    auto jobManager = [&] {
        return buildMenuButton(QStringLiteral("jobManager"), glyph(kCases, base), l.jobManager(),
                               [context] { JobManager::show(context); });
    };
    auto viewCount = [&] {
        const int count = _paneCount ? _paneCount() : 2;
        const char16_t code = count == 2 ? kVerticalSplit : count == 3 ? kViewColumn : char16_t(0xe3c6);
        return buildMenuButton(QStringLiteral("viewCount"), glyph(code, base), l.viewCount(), [this] {
            if (_toggleViewCount)
                _toggleViewCount();
            refreshIcons();
        });
    };
    auto layout = [&] {
        const bool vertical = SettingsController::instance().value().explorerViewLayout == ExplorerViewLayout::vertical;
        QWidget* w = buildMenuButton(QStringLiteral("layout"), glyph(kSplitscreen, base, vertical), l.layout(), [this] {
            if (_toggleLayout)
                _toggleLayout();
        });
        w->findChild<QToolButton*>()->setProperty("iconTurned", vertical);
        return w;
    };

    switch (_selected) {
    case 0:
        row->addWidget(newWindow());
        row->addWidget(newRemote());
        row->addWidget(remoteManager());
        row->addWidget(mountManager());
        row->addWidget(separator());
        row->addWidget(jobManager());
        row->addWidget(separator());
        row->addWidget(viewCount());
        row->addWidget(layout());
        break;
    case 1:
        row->addWidget(newRemote());
        row->addWidget(remoteManager());
        row->addWidget(mountManager());
        row->addWidget(separator());
        row->addWidget(jobManager());
        break;
    case 2:
        row->addWidget(buildMenuButton(QStringLiteral("connectManager"), glyph(kConnectWithoutContact, base),
                                       l.connectManager(), [context] { ConnectionManagerDialog::show(context); }));
        row->addWidget(buildMenuButton(QStringLiteral("generalSettings"), glyph(0xe8b8, base), l.generalSettings(),
                                       [context] { SettingsDialog::show(context); }));
        row->addWidget(separator());
        row->addWidget(viewCount());
        row->addWidget(layout());
        break;
    case 3:
        row->addWidget(buildMenuButton(QStringLiteral("checkForUpdates"), glyph(kBrowserUpdated, base),
                                       l.checkForUpdates(), [] { UpdateChecker::instance().checkForUpdates(true); }));
        row->addWidget(buildMenuButton(QStringLiteral("homepage"), glyph(0xe88a, base), l.homepage(),
                                       [] { launchURL(kHomepageUrl); }));
        row->addWidget(buildMenuButton(QStringLiteral("feedback"), glyph(kMail, base), l.feedback(),
                                       [] { launchURL(kFeedbackUrl); }));
        row->addWidget(buildMenuButton(QStringLiteral("about"), glyph(kAccountCircle, base), l.about(),
                                       [context] { VantyxAboutDialog::showAboutDialog(context); }));
        break;
    }
    for (int i = 0; i < row->count(); ++i)
        row->setAlignment(row->itemAt(i)->widget(), Qt::AlignLeft | Qt::AlignTop);

    _emptyArea = new QWidget(rowWidget);
    _emptyArea->setObjectName(QStringLiteral("menuEmptyArea"));
    _emptyArea->setCursor(Qt::ArrowCursor);
    _emptyArea->installEventFilter(this);
    _emptyArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(_emptyArea, 1);

    _pin = new QToolButton(rowWidget);
    _pin->setObjectName(QStringLiteral("menuPinButton"));
    _pin->setFixedSize(40, 20);
    // The dark theme's on-surface is a dark grey on its dark surface: the pin takes the nearest shade of
    // it that reads, measured on the hover fill, which stands closer to it than the bare panel does.
    const QColor hoverFill = alpha(theme.onSurface, 0.2);
    const QColor pinColour = readableOn(theme.onSurface, paintedOver(theme.surface, hoverFill));
    if (_pinned) {
        _pin->setIcon(QIcon(materialPixmap(MaterialIcon(kKeyboardArrowUp), 16, pinColour, 2.0)));
        _pin->setIconSize(QSize(16, 16));
    } else {
        _pin->setIcon(QIcon(materialPixmap(MaterialIcon(kPushPin), 15, alpha(pinColour, 0.8), 2.0)
                                .transformed(QTransform().rotate(90))));
        _pin->setIconSize(QSize(15, 15));
    }
    _pin->setProperty("pinned", _pinned);
    _pin->setStyleSheet(
        QStringLiteral("QToolButton{border:none;background:transparent;}QToolButton:hover{background:%1;}")
            .arg(hoverFill.name(QColor::HexArgb)));
    connect(_pin, &QToolButton::clicked, this, [this] { toggleMenuVisibility(); });
    row->addWidget(_pin, 0, Qt::AlignRight | Qt::AlignBottom);
    column->addWidget(rowWidget);

    auto* divider = new QWidget(panel);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background:#e0e0e0;"));
    column->addWidget(divider);
    _panelLayout->addWidget(panel);
    panel->show();
    _panel = panel;
}
