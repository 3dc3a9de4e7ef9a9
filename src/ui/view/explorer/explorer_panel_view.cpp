#include "ui/view/explorer/explorer_panel_view.h"

#include "core/async/signal_wait.h"
#include "core/controller/connections/connection_controller.h"
#include "core/controller/engine/windows_drive_probe.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/model/sync_items_info.h"
#include "core/paths/rclone_path.h"
#include "core/paths/windows_drive.h"
#include "core/settings/settings_registry.h"
#include "core/settings/settings_store.h"
#include "ui/util/icons.h"
#include "ui/util/mnemonic.h"
#include "ui/util/remote_icon_painter.h"
#include "ui/view/components/custom_tab_item.h"
#include "ui/view/components/menu_colors.h"
#include "ui/view/explorer/explorer_list_view.h"
#include "ui/view/explorer/explorer_panel_empty_view.h"
#include "ui/view/explorer/explorer_panel_key.h"
#include "ui/view/explorer/explorer_view.h"
#include "ui/view/remote/new_remote_dialog.h"
#include "ui/view/theme_notifier.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

QString localRootLabel(const QString& root)
{
    return AppLocalizations::of().localDisk() + u" ("_s + root + u')';
}

QIcon iconOf(const RemoteItem& item, int size)
{
    if (const auto image = getIconImage(item, size))
        return QIcon(QPixmap::fromImage(*image));
    return QIcon();
}

// The login name of the user running the program, from the user database; empty when it cannot be had.
QString loginName()
{
#ifdef Q_OS_UNIX
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
#endif
    return QString();
}

} // namespace

// --- one tab ---

ExplorerTabViewContent::ExplorerTabViewContent(QString label, int panel, int index, QList<RemoteItem> roots,
                                               QStringList rootLabels,
                                               std::function<void(ExplorerTabViewContent*)> onClose, QWidget* parent)
    : QFrame(parent), tabLabel(std::move(label)), panelIndex(panel), tabIndex(index), rootItems(std::move(roots)),
      _onClose(std::move(onClose))
{
    setObjectName(u"explorerTab"_s);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    watchTheme(this, [this](const AppTheme& t) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, t.isDark() ? QColor(0x55, 0x55, 0x55) : QColor(0xDD, 0xDD, 0xDD));
        setPalette(p);
    });
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(1, 1, 1, 1);
    QPointer<ExplorerTabViewContent> self(this);
    _view = new ExplorerView(
        SettingsController::instance().value().explorerViewLayout, rootItems, rootLabels, panelIndex, tabIndex,
        [self](const FileItem& folder) {
            if (self)
                self->handleSelectedItemChanged(folder);
        },
        [self] {
            if (self)
                self->onCloseTap();
        });
    box->addWidget(_view);
}

void ExplorerTabViewContent::handleSelectedItemChanged(const FileItem& folder)
{
    selectedFolder = folder;
    SyncItemsInfo::instance().setSyncInfo(panelIndex, folder.remote().value_or(QString()), folder.path());
}

void ExplorerTabViewContent::onCloseTap()
{
    if (_onClose)
        _onClose(this);
}

// --- the panel ---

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

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _stripScroll = new QScrollArea;
    _stripScroll->setObjectName(u"tabStrip"_s);
    _stripScroll->setFixedHeight(kStripHeight);
    _stripScroll->setFrameShape(QFrame::NoFrame);
    _stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _stripScroll->setWidgetResizable(false);
    _stripScroll->viewport()->setAutoFillBackground(false);
    _strip = new QWidget;
    _strip->setAutoFillBackground(false);
    _stripBox = new QHBoxLayout(_strip);
    _stripBox->setContentsMargins(0, 0, 0, 0);
    _stripBox->setSpacing(0);
    _plus = new QToolButton;
    _plus->setObjectName(u"addTabButton"_s);
    _plus->setFixedSize(kPlusWidth, kStripHeight);
    // The strip lies on the window's surface: the glyph takes a shade that stands out from it in both
    // themes (the on-surface grey alone all but vanishes on the dark surface).
    watchTheme(_plus, [plus = _plus](const AppTheme& t) {
        plus->setIcon(materialIcon(MaterialIcon::add, readableOn(t.onSurface, t.surface)));
    });
    _plus->setIconSize(QSize(15, 15));
    _plus->setAutoRaise(true);
    _plus->setToolTip(AppLocalizations::of().addRemoteTooltip());
    connect(_plus, &QToolButton::clicked, this, [this] { openAddMenu(); });
    _stripScroll->setWidget(_strip);
    column->addWidget(_stripScroll);

    _stack = new QStackedWidget;
    _empty = new ExplorerPanelEmptyView(_panelIndex);
    _stack->addWidget(_empty);
    column->addWidget(_stack, 1);
    rebuildStrip();

    // The local-disk title follows the interface language.
    connect(&SettingsController::instance(), &SettingsController::changed, this, &ExplorerPanelView::rebuildStrip);

    if (_isFirstPanel)
        QTimer::singleShot(0, this, [this] { start(); });
    else
        start();
}

ExplorerPanelView::~ExplorerPanelView()
{
    if (_key._panel == this)
        _key._panel = nullptr;
}

QCoro::Task<> ExplorerPanelView::start()
{
    QPointer<ExplorerPanelView> self(this);
    if (_isFirstPanel) {
        co_await addLocalDiskTab();
        if (!self)
            co_return;
        co_await loadTabs();
        if (!self)
            co_return;
        selectTab(0);
    } else {
        co_await loadTabs();
        if (!self)
            co_return;
    }
    Q_EMIT tabsLoaded();
}

qreal ExplorerPanelView::tabWidthFor(int tabCount, int panelWidth)
{
    if (tabCount <= 0)
        return kTabWidth;
    if (tabCount * kTabWidth + kPlusWidth > panelWidth)
        return qreal(panelWidth - kPlusWidth) / tabCount;
    return kTabWidth;
}

QCoro::Task<> ExplorerPanelView::loadTabs()
{
    const std::optional<QStringList> stored = AppSettings::paneTabs.of(_panelIndex).stored(SettingsStore::instance());
    if (!stored)
        co_return;
    const QString localDisk = AppLocalizations::of().localDisk();
    for (const QString& entry : *stored) {
        const QStringList parts = entry.split(u'/');
        const QString label = parts.value(0);
        // A remote's name never holds a colon: such an entry is a location text stored by mistake
        // ("left:/"), which names no remote.
        if (label == localDisk || label.isEmpty() || label.contains(u':'))
            continue;
        addTab(label, parts.size() >= 2 ? parts[1] : QString(), parts.size() >= 3 ? parts[2] : QString(), false);
    }
}

void ExplorerPanelView::saveTabs()
{
    QStringList entries;
    for (const ExplorerTabViewContent* tab : std::as_const(_tabs)) {
        if (tab->isLocal() || !tab->stored)
            continue;
        entries.append(tab->tabLabel + u'/' + tab->remoteType() + u'/' + tab->provider());
    }
    AppSettings::paneTabs.of(_panelIndex).write(SettingsStore::instance(), entries);
}

void ExplorerPanelView::addTab(const QString& remoteName, const QString& remoteType, const QString& provider, bool save)
{
    appLogDebug(u"addTab: "_s + remoteName);
    QString type = remoteType;
    QString prov = provider;
    if (type.isEmpty()) {
        const RemoteItem known = FetchRemoteList::instance().getRemoteItem(remoteName);
        type = known.type;
        prov = known.provider.value_or(QString());
    }
    RemoteItem root(remoteName, type, {.provider = prov.isEmpty() ? std::nullopt : std::optional<QString>(prov)});
    addTabWithRootItems({root});
    if (save)
        saveTabs();
}

void ExplorerPanelView::addTabWithRootItems(QList<RemoteItem> roots, QString tabLabel)
{
    if (roots.isEmpty())
        return;
    if (tabLabel.isEmpty())
        tabLabel = roots.first().remoteName;
    QStringList labels;
    for (const RemoteItem& root : roots)
        labels.append(root.isLocal ? localRootLabel(root.remoteName) : root.remoteName);
    QPointer<ExplorerPanelView> self(this);
    auto* tab = new ExplorerTabViewContent(tabLabel, _panelIndex, int(_tabs.size()), roots, labels,
                                           [self](ExplorerTabViewContent* t) {
                                               if (self)
                                                   self->removeTab(t);
                                           });
    // The list asks whether its tab is the one shown before it acts on a shortcut.
    QPointer<ExplorerTabViewContent> shown(tab);
    tab->view()->listView()->setTabSelectedCheck(
        [self, shown] { return self && shown && self->_tabs.value(self->_currentTabIndex) == shown.data(); });
    _tabs.append(tab);
    _stack->addWidget(tab);
    _currentTabIndex = int(_tabs.size()) - 1;
    rebuildStrip();
    showCurrent();
    Q_EMIT tabsChanged();
}

QCoro::Task<> ExplorerPanelView::addLocalDiskTab()
{
    QPointer<ExplorerPanelView> self(this);
    const quint64 generation = ++_localGeneration;
    const QString label = AppLocalizations::of().localDisk();
    const ConnectionController& connections = ConnectionController::instance();
    if (!connections.selectedConnection()) {
        appLogError(u"No connection info. It means Vantyx has no connection to rclone (internal or remote)."_s);
        co_await addLocalTabWindows(label, generation);
        co_return;
    }
    if (connections.isWindows()) {
        co_await addLocalTabWindows(label, generation);
    } else if (connections.isMacOS()) {
        const QString name = ConnectionController::instance().selectedIsInternal() ? loginName() : QString();
        const QString path = name.isEmpty() ? QString() : u"Users/"_s + name;
        addLocalTab({RemoteItem(u"/"_s, u"local"_s, {.isLocal = true, .path = path})}, label, generation);
    } else if (connections.isLinux()) {
        // Paths inside a root have no leading "/": the home folder /home/me opens as home/me.
        QString home = withoutLeadingSlashes(
            ConnectionController::instance().selectedIsInternal() ? qEnvironmentVariable("HOME") : QString());
        while (home.endsWith(u'/'))
            home.chop(1);
        addLocalTab({RemoteItem(u"/"_s, u"local"_s, {.isLocal = true, .path = home})}, label, generation);
    } else if (connections.isAndroid() || connections.isIOS()) {
        co_return;
    } else {
        appLogError(u"Unsupported OS"_s);
    }
    Q_UNUSED(self);
}

QCoro::Task<bool> ExplorerPanelView::addLocalTabWindows(QString label, quint64 generation)
{
    QPointer<ExplorerPanelView> self(this);
    const bool internal = ConnectionController::instance().selectedIsInternal();
    QString homeDrive = u"C:/"_s;
    QString homePath;
    QString profile = qEnvironmentVariable("UserProfile");
    if (profile.isEmpty())
        profile = qEnvironmentVariable("USERPROFILE");
    if (internal && profile.size() >= 2) {
        homeDrive = profile.left(1) + u':';
        homePath = profile.mid(3).replace(u'\\', u'/');
        appLogDebug(u"userHomeDrive: "_s + homeDrive);
        appLogDebug(u"userHomePath: "_s + homePath);
    }
    QList<WindowsDrive> drives;
    try {
        drives = co_await WindowsDriveProbe::getDrives(internal);
    } catch (const std::exception& e) {
        appLogError(u"getDrives: "_s + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return false;
    QList<RemoteItem> roots;
    for (const WindowsDrive& drive : drives) {
        const QString name = drive.driveLetter() + u'/';
        const QString path = drive.driveLetter().compare(homeDrive, Qt::CaseInsensitive) == 0 ? homePath : QString();
        roots.append(RemoteItem(name, u"local"_s, {.isLocal = true, .path = path}));
    }
    co_return addLocalTab(roots, label, generation);
}

bool ExplorerPanelView::addLocalTab(QList<RemoteItem> roots, const QString& label, quint64 generation)
{
    // A reset since the drives were asked for started a newer local tab.
    if (generation != _localGeneration)
        return false;
    QStringList names;
    for (const RemoteItem& root : roots)
        names.append(root.remoteName);
    SyncItemsInfo::instance().localRoots = names;
    // Without any drive there is nothing to show; the panel keeps its cards.
    if (roots.isEmpty())
        return false;
    addTabWithRootItems(roots, label);
    return true;
}

void ExplorerPanelView::removeTab(ExplorerTabViewContent* tab)
{
    const int index = int(_tabs.indexOf(tab));
    if (index >= 0)
        removeTabByIndex(index);
}

void ExplorerPanelView::removeTabByIndex(int index)
{
    if (!_tabs.isEmpty() && index >= 0 && index < _tabs.size()) {
        ExplorerTabViewContent* tab = _tabs.takeAt(index);
        _stack->removeWidget(tab);
        tab->deleteLater();
        for (int i = index; i < _tabs.size(); ++i)
            _tabs[i]->tabIndex = i;
        if (_currentTabIndex >= index)
            _currentTabIndex = std::max(0, _currentTabIndex - 1);
        rebuildStrip();
        showCurrent();
        if (_tabs.isEmpty())
            SyncItemsInfo::instance().setSyncInfo(_panelIndex, QString(), QString());
        else
            pushSelectedFolderOf(_currentTabIndex);
        Q_EMIT tabsChanged();
    }
    saveTabs();
}

void ExplorerPanelView::selectTab(int index)
{
    if (index < 0 || index >= _tabs.size())
        return;
    _currentTabIndex = index;
    rebuildStrip();
    showCurrent();
    pushSelectedFolderOf(index);
    Q_EMIT tabsChanged();
}

void ExplorerPanelView::pushSelectedFolderOf(int index)
{
    const ExplorerTabViewContent* tab = _tabs.value(index);
    if (tab && tab->selectedFolder)
        SyncItemsInfo::instance().setSyncInfo(_panelIndex, tab->selectedFolder->remote().value_or(QString()),
                                              tab->selectedFolder->path());
}

void ExplorerPanelView::selectJobTab(const QString& remoteName, const QString& path)
{
    // The explorer lists a folder by its path below the root, without a leading slash.
    const QString below = withoutLeadingSlashes(path);
    const auto openFolder = [&](int index) {
        ExplorerTabViewContent* tab = _tabs.value(index);
        if (below.isEmpty() || !tab || !tab->view() || tab->firstRoot().remoteName != remoteName)
            return;
        tab->view()->onFolderSelectedByListView(
            FileItem(true, QString(), QString(), below.section(u'/', -1), below, -1, {.remote = remoteName}));
    };
    if (isLocalFs(remoteName)) {
        selectTab(0);
        openFolder(0);
        return;
    }
    for (int i = 0; i < _tabs.size(); ++i) {
        appLogDebug(u"tab.label = "_s + _tabs[i]->tabLabel);
        if (_tabs[i]->firstRoot().remoteName == remoteName) {
            selectTab(i);
            openFolder(i);
            return;
        }
    }
    const RemoteItem known = FetchRemoteList::instance().getRemoteItem(remoteName);
    const bool isKnown = !known.remoteName.isEmpty();
    addTabWithRootItems({RemoteItem(remoteName, isKnown ? known.type : u"remote"_s,
                                    {.path = below, .provider = isKnown ? known.provider : std::nullopt})});
    if (!isKnown) {
        // It would come back at every start and fail there too.
        appLogWarning(u"A job names no known remote: "_s + remoteName);
        _tabs.last()->stored = false;
        return;
    }
    saveTabs();
}

void ExplorerPanelView::resetTabs()
{
    appLogDebug(u"resetTabs: panel "_s + QString::number(_panelIndex));
    const QList<ExplorerTabViewContent*> old = std::exchange(_tabs, {});
    for (ExplorerTabViewContent* tab : old) {
        _stack->removeWidget(tab);
        tab->deleteLater();
    }
    _currentTabIndex = 0;
    // The dialogs take this panel's last location as the other side of a job: a folder of the previous
    // connection, or of a tab no longer shown, must not be offered there.
    SyncItemsInfo::instance().setSyncInfo(_panelIndex, QString(), QString());
    if (_isFirstPanel)
        addLocalDiskTab();
    else
        ++_localGeneration;
    rebuildStrip();
    showCurrent();
    saveTabs();
    Q_EMIT tabsChanged();
}

QMenu* ExplorerPanelView::buildAddMenu()
{
    const QList<RemoteItem> remotes = FetchRemoteList::instance().remoteItems();
    if (remotes.isEmpty())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(u"addTabMenu"_s);
    applyMenuLook(menu);
    const QColor grey(0x9E, 0x9E, 0x9E);
    for (const RemoteItem& remote : remotes) {
        QIcon icon = iconOf(remote, 25);
        if (icon.isNull())
            icon = materialIcon(MaterialIcon::help, grey);
        QAction* a = menu->addAction(icon, remote.remoteName);
        a->setData(remote.remoteName);
    }
    menu->addSeparator();
    QAction* add = menu->addAction(asWritten(AppLocalizations::of().newRemote()));
    add->setData(kNewRemoteValue);
    QPointer<ExplorerPanelView> self(this);
    connect(menu, &QMenu::triggered, this, [self](QAction* a) {
        if (self)
            self->handleMenuSelection(a->data().toString());
    });
    return menu;
}

QCoro::Task<> ExplorerPanelView::openAddMenu()
{
    if (_plusPending)
        co_return;
    _plusPending = true;
    QPointer<ExplorerPanelView> self(this);
    // The list as rclone holds it now: a remote made with `rclone config create` since the last read is
    // offered too. The rebuild publishes even when it fails, so the wait only ends early on success or
    // a refusal; a silent rclone gets the remotes last known after the bound.
    FetchRemoteList& list = FetchRemoteList::instance();
    list.fetchAllRemoteDetails();
    const std::chrono::milliseconds bound = kPlusListWait;
    co_await waitForSignal(&list, &StateHolderBase::changed, bound);
    if (!self)
        co_return;
    _plusPending = false;
    QMenu* menu = buildAddMenu();
    if (!menu) {
        NewRemoteDialog::show(this, {}, AppLocalizations::of().newRemote());
        co_return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(_plus->mapToGlobal(QPoint(0, _plus->height())));
}

void ExplorerPanelView::handleMenuSelection(const QString& value)
{
    if (value == kNewRemoteValue) {
        NewRemoteDialog::show(this, {}, AppLocalizations::of().newRemote());
        return;
    }
    addTab(value);
}

void ExplorerPanelView::rebuildStrip()
{
    // The items may be inside their own click handler: they go once it has returned.
    for (CustomTabItem* item : std::as_const(_tabItems)) {
        _stripBox->removeWidget(item);
        item->hide();
        item->deleteLater();
    }
    _tabItems.clear();
    _stripBox->removeWidget(_plus);
    const qreal width = tabWidthFor(int(_tabs.size()), this->width());
    const QString localDisk = AppLocalizations::of().localDisk();
    for (int i = 0; i < _tabs.size(); ++i) {
        ExplorerTabViewContent* tab = _tabs[i];
        if (tab->isLocal())
            tab->tabLabel = localDisk;
        CustomTabItem::Props props;
        props.title = tab->tabLabel;
        props.index = i;
        props.selectedIndex = _currentTabIndex;
        props.selected = i == _currentTabIndex;
        props.closable = !tab->isLocal();
        props.width = int(width);
        props.icon = iconOf(tab->firstRoot(), 24);
        QPointer<ExplorerPanelView> self(this);
        auto* item = new CustomTabItem(
            props,
            [self, i] {
                if (self)
                    self->selectTab(i);
            },
            [self, i] {
                // After the click has been handled: the strip it came from is rebuilt.
                QTimer::singleShot(0, self, [self, i] {
                    if (self)
                        self->removeTabByIndex(i);
                });
            });
        item->setObjectName(u"tab%1"_s.arg(i));
        item->setToolTip(tab->tabLabel);
        item->setFixedHeight(kStripHeight);
        _tabItems.append(item);
        _stripBox->addWidget(item);
    }
    _stripBox->addWidget(_plus);
    _strip->adjustSize();
    _strip->resize(int(width * _tabs.size()) + kPlusWidth, kStripHeight);
}

void ExplorerPanelView::showCurrent()
{
    if (_tabs.isEmpty())
        _stack->setCurrentWidget(_empty);
    else
        _stack->setCurrentWidget(_tabs.value(_currentTabIndex, _tabs.first()));
}

void ExplorerPanelView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const qreal width = tabWidthFor(int(_tabs.size()), this->width());
    for (CustomTabItem* item : std::as_const(_tabItems)) {
        CustomTabItem::Props props = item->props();
        props.width = int(width);
        item->setProps(props);
    }
    _strip->resize(int(width * _tabs.size()) + kPlusWidth, kStripHeight);
}
