#include "ui/view/mount_and_sync/mount_dialog.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/engine/mount_controller.h"
#include "core/controller/engine/windows_drive_probe.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/log/program_log.h"
#include "core/model/mount_point.h"
#include "core/model/sync_items_info.h"
#include "core/paths/rclone_path.h"
#include "core/paths/windows_drive.h"
#include "core/settings/settings_registry.h"
#include "core/settings/settings_store.h"
#include "ui/util/icons.h"
#include "ui/util/mnemonic.h"
#include "ui/util/remote_icon_painter.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/message_dialog.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/connection/body_scroll_area.h"
#include "ui/view/explorer/browse_folder_select_dialog.h"
#include "ui/view/theme_notifier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <stdexcept>

namespace {

constexpr int kBodyWidth = 640;
constexpr int kBodyHeight = 360;
constexpr int kIconSize = 20;
const QString kAuto = QStringLiteral("Auto:");

QString driverPage(const Setting<QString>& page)
{
    const QString fallback = page.defaultValue();
    const std::optional<QString> set = page.stored(SettingsStore::instance());
    if (!set || set->trimmed().isEmpty())
        return fallback;
    // Only a web page is opened: a file or program address from a tampered settings file would run it.
    const QUrl url(set->trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty())
        return fallback;
    return url.toString();
}

QString withColon(const QString& text)
{
    return AppLocalizations::of().labelColon(text);
}

PlainLabel* rowLabel(const QString& text)
{
    auto* label = new PlainLabel(withColon(text));
    watchTheme(label, [label](const AppTheme& t) {
        label->setLook(t.bodyPalette().color(QPalette::WindowText), t.textTheme.bodyMedium, QFont::DemiBold);
    });
    return label;
}

PlainLabel* hintLabel(const QString& name)
{
    auto* label = new PlainLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    watchTheme(label, [label](const AppTheme& t) {
        label->setLook(t.bodyPalette().color(QPalette::WindowText), t.textTheme.bodySmall);
    });
    return label;
}

QLineEdit* field(const QString& name, const QString& text, const QString& hint = QString())
{
    auto* f = new QLineEdit(text);
    f->setObjectName(name);
    f->setPlaceholderText(hint);
    return f;
}

QHBoxLayout* row(QWidget* owner = nullptr)
{
    auto* box = new QHBoxLayout(owner);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    return box;
}

QIcon remoteIcon(const RemoteItem& remote)
{
    if (const std::optional<QImage> image = getIconImage(remote, kIconSize))
        return QIcon(QPixmap::fromImage(*image));
    return QIcon(materialPixmap(MaterialIcon::help, kIconSize, Qt::gray));
}

bool isFuseInstalled()
{
    // What rclone's mount needs on a Unix machine: the kernel device and the helper that mounts it.
    return QFileInfo::exists(QStringLiteral("/dev/fuse")) &&
           (!QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty() ||
            !QStandardPaths::findExecutable(QStringLiteral("fusermount")).isEmpty());
}

bool isMacFuseInstalled()
{
    const QDir lib(QStringLiteral("/usr/local/lib"));
    for (const QFileInfo& entry : lib.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString path = entry.filePath();
        if (path.contains(QStringLiteral("libosxfuse")) && path.endsWith(QStringLiteral(".dylib")))
            return true;
    }
    return QFileInfo(QStringLiteral("/Library/Application Support/fuse-t")).isDir();
}

} // namespace

ModalDialog* MountDialog::show(QWidget* context, int panelIndex)
{
    return open(context, panelIndex, true);
}

ModalDialog* MountDialog::open(QWidget* context, int panelIndex, bool dismissOnBarrier)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* dialog = new MountDialog(panelIndex);
    auto* cancel = new CustomFilledButton(l.cancel());
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setOnPressed([cancel] { ModalDialog::closeContaining(cancel); });
    auto* mount = new CustomFilledButton(l.mount());
    mount->setObjectName(QStringLiteral("mountButton"));
    mount->setOnPressed([dialog] { dialog->mount(); });
    auto* body = new CustomContainerInDlg(bodyScrollArea(dialog, QStringLiteral("mountBody")), kBodyWidth, kBodyHeight,
                                          QMargins(16, 16, 16, 16));
    auto* frame = new CustomDialog(CustomDialog::titleRow(l.mount()), body, {cancel, mount});
    frame->setObjectName(QStringLiteral("mountDialog"));
    ModalDialogOptions options;
    options.dismissOnBarrier = dismissOnBarrier;
    return DialogLayer::openIn(context, frame, options);
}

MountDialog::MountDialog(int panelIndex, QWidget* parent) : QWidget(parent), _panelIndex(panelIndex)
{
    setObjectName(QStringLiteral("mountDialogBody"));
    const ConnectionController& connections = ConnectionController::instance();
    _windows = connections.isWindows();
    _macOS = connections.isMacOS();
    _remoteItems = FetchRemoteList::instance().remoteItems();
    for (const RemoteItem& remote : std::as_const(_remoteItems))
        _remoteNames.append(remote.remoteName);
    _driveRoots = SyncItemsInfo::instance().localRoots;
    _lastLocal = SyncItemsInfo::instance().localLocation;
    if (const auto& held = MountController::instance().mountOptions())
        _options = held->copy();
    if (_windows) {
        _driveLetters.append(kAuto);
        for (char16_t c = u'A'; c <= u'Z'; ++c)
            _driveLetters.append(QString(QChar(c)) + QLatin1Char(':'));
        fetchDrives();
    }
    if (!_options.mountTypes.isEmpty())
        _options.selectedMountType = _options.mountTypes.first();
    _options.selectedCacheMode = QStringLiteral("writes");
    buildForm();
    connect(&FetchRemoteList::instance(), &StateHolderBase::changed, this, &MountDialog::refreshSourceList);
}

QCoro::Task<> MountDialog::fetchDrives()
{
    QPointer<MountDialog> self(this);
    const auto& selected = ConnectionController::instance().selectedConnection();
    QList<WindowsDrive> drives;
    try {
        drives = co_await WindowsDriveProbe::getDrives(selected && selected->isInternal);
    } catch (const std::exception& e) {
        appLogDebug(QStringLiteral("getDrives - An error occurred: ") + QString::fromUtf8(e.what()));
        co_return; // both lists keep their start values
    }
    if (!self)
        co_return;
    _driveRoots.clear();
    for (const WindowsDrive& drive : drives) {
        _driveRoots.append(drive.driveLetter() + QLatin1Char('/'));
        _driveLetters.removeOne(drive.driveLetter());
    }
    refreshTargetList();
}

void MountDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    // The list as rclone holds it now: the list last read may lack a remote made outside the program
    // (`rclone config create`), or be empty when that read failed; the source list follows the answer.
    FetchRemoteList::instance().fetchAllRemoteDetails();
    // After the first frame: the start location, then the driver check, which may open a message.
    QTimer::singleShot(0, this, [this] {
        takeSourceFromExplorer();
        checkMountDriver();
        Q_EMIT ready();
    });
}

void MountDialog::buildForm()
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);
    column->addWidget(buildMountRow());
    column->addWidget(_windows ? buildTargetRowWindows() : buildTargetRowMacLinux());
    _advancedToggle = new QPushButton(asWritten(l.showAdvancedOptions()));
    _advancedToggle->setObjectName(QStringLiteral("advancedToggle"));
    _advancedToggle->setFlat(true);
    _advancedToggle->setCursor(Qt::PointingHandCursor);
    watchTheme(_advancedToggle, [this](const AppTheme& t) {
        QPalette p = _advancedToggle->palette();
        p.setColor(QPalette::ButtonText, readableOn(t.primary, t.onPrimary));
        _advancedToggle->setPalette(p);
        _advancedToggle->setFont(t.font(t.textTheme.bodyMedium, QFont::DemiBold));
    });
    column->addWidget(_advancedToggle, 0, Qt::AlignLeft);
    _advanced = buildAdvancedOptions();
    _advanced->hide();
    column->addWidget(_advanced);
    column->addStretch(1);
    connect(_advancedToggle, &QPushButton::clicked, this, [this] {
        const AppLocalizations& t = AppLocalizations::of();
        const bool show = !_advanced->isVisible();
        _advanced->setVisible(show);
        _advancedToggle->setText(asWritten(show ? t.hideAdvancedOptions() : t.showAdvancedOptions()));
    });
    refreshHints();
}

QWidget* MountDialog::buildMountRow()
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* w = new QWidget;
    auto* box = row(w);
    box->addWidget(rowLabel(l.mount()));
    _sourceList = new QComboBox;
    _sourceList->setObjectName(QStringLiteral("sourceList"));
    _sourceList->setIconSize(QSize(kIconSize, kIconSize));
    _sourceList->setMinimumWidth(160);
    fillSourceList();
    connect(_sourceList, &QComboBox::activated, this, [this](int index) {
        const QString before = _sourceRemote.value_or(QString());
        _sourceRemote = _sourceList->itemData(index).toString();
        _sourcePath = locationPath(*_sourceRemote, QString()); // the remote's own root
        // A folder name still at its default follows the remote.
        if (!_windows && _folderNameField && (_folderName.isEmpty() || _folderName == before) &&
            !_targetPath.isEmpty()) {
            _folderName = *_sourceRemote;
            _folderNameField->setText(_folderName);
            refreshHints();
        }
        showSource();
    });
    box->addWidget(_sourceList);
    _sourcePathField = field(QStringLiteral("sourcePath"), _sourcePath, l.path());
    connect(_sourcePathField, &QLineEdit::textEdited, this, [this](const QString& text) { _sourcePath = text; });
    box->addWidget(_sourcePathField, 1);
    auto* browse = new CustomFilledButton(l.browse());
    browse->setObjectName(QStringLiteral("sourceBrowseButton"));
    browse->setOnPressed([this] { browseSource(); });
    box->addWidget(browse);
    return w;
}

QWidget* MountDialog::buildTargetRowWindows()
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* w = new QWidget;
    auto* box = row(w);
    box->addWidget(rowLabel(l.target()));
    _targetList = new QComboBox;
    _targetList->setObjectName(QStringLiteral("targetList"));
    connect(_targetList, &QComboBox::activated, this, [this](int index) { _target = _targetList->itemText(index); });
    box->addWidget(_targetList);
    _localPathPart = new QWidget;
    auto* local = row(_localPathPart);
    _targetPathField = field(QStringLiteral("targetPath"), QString(), l.path());
    connect(_targetPathField, &QLineEdit::textEdited, this, [this](const QString& text) { _targetPath = text; });
    local->addWidget(_targetPathField, 1);
    auto* browse = new CustomFilledButton(l.browse());
    browse->setObjectName(QStringLiteral("targetBrowseButton"));
    browse->setOnPressed([this] { browseTarget(); });
    local->addWidget(browse);
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(2);
    _folderNameField = field(QStringLiteral("folderName"), _folderName, l.mountFolderName());
    _folderNameError = hintLabel(QStringLiteral("folderNameError"));
    watchTheme(_folderNameError, [this](const AppTheme& t) {
        _folderNameError->setLook(readableOn(t.error, t.onPrimary), t.textTheme.bodySmall);
    });
    nameColumn->addWidget(_folderNameField);
    nameColumn->addWidget(_folderNameError);
    local->addLayout(nameColumn, 1);
    box->addWidget(_localPathPart, 1);
    _localPathPart->hide();
    _localPathBox = new QCheckBox(asWritten(l.mountLocalPath()));
    _localPathBox->setObjectName(QStringLiteral("localPathBox"));
    _localPathBox->setToolTip(l.mountLocalPath());
    connect(_localPathBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            _target = _lastLocal.remote;
            _targetPath = QLatin1Char('/') + _lastLocal.path;
            _targetPathField->setText(_targetPath);
        } else {
            _target = kAuto;
        }
        _localPathMode = on;
        _localPathPart->setVisible(on);
        refreshTargetList();
    });
    box->addWidget(_localPathBox);
    connect(_folderNameField, &QLineEdit::textEdited, this, [this](const QString& text) {
        _folderName = text;
        refreshHints();
    });
    refreshTargetList();
    return w;
}

QWidget* MountDialog::buildTargetRowMacLinux()
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* w = new QWidget;
    auto* box = row(w);
    box->addWidget(rowLabel(l.target()));
    _targetPathField = field(QStringLiteral("targetPath"), _targetPath, l.path());
    _targetPathField->setReadOnly(true);
    box->addWidget(_targetPathField, 1);
    box->addWidget(rowLabel(l.mountFolderName()));
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(2);
    _folderNameField = field(QStringLiteral("folderName"), _folderName);
    _folderNameError = hintLabel(QStringLiteral("folderNameError"));
    watchTheme(_folderNameError, [this](const AppTheme& t) {
        _folderNameError->setLook(readableOn(t.error, t.onPrimary), t.textTheme.bodySmall);
    });
    nameColumn->addWidget(_folderNameField);
    nameColumn->addWidget(_folderNameError);
    box->addLayout(nameColumn, 1);
    connect(_folderNameField, &QLineEdit::textEdited, this, [this](const QString& text) {
        _folderName = text;
        refreshHints();
    });
    return w;
}

QWidget* MountDialog::buildAdvancedOptions()
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("advancedOptions"));
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto addRow = [column](std::initializer_list<QWidget*> widgets, QWidget* stretch = nullptr) {
        auto* box = row();
        for (QWidget* x : widgets)
            box->addWidget(x, x == stretch ? 1 : 0);
        if (!stretch)
            box->addStretch(1);
        column->addLayout(box);
    };
    auto* volume = field(QStringLiteral("volumeName"), _options.mount.volumeNameText);
    connect(volume, &QLineEdit::textEdited, this, [this](const QString& t) { _options.mount.volumeNameText = t; });
    addRow({rowLabel(l.volumeName()), volume}, volume);

    if (!_options.mountTypes.isEmpty()) {
        auto* types = new QComboBox;
        types->setObjectName(QStringLiteral("mountTypeList"));
        types->addItems(_options.mountTypes);
        types->setCurrentText(_options.selectedMountType);
        connect(types, &QComboBox::activated, this,
                [this, types](int i) { _options.selectedMountType = types->itemText(i); });
        addRow({rowLabel(l.mountType()), types});
    }
    auto checkBox = [this](const QString& name, bool& value) {
        auto* box = new QCheckBox;
        box->setObjectName(name);
        box->setChecked(value);
        connect(box, &QCheckBox::toggled, this, [&value](bool on) { value = on; });
        return box;
    };
    addRow({rowLabel(l.networkDrive()), checkBox(QStringLiteral("networkModeBox"), _options.mount.NetworkMode),
            rowLabel(l.readOnly()), checkBox(QStringLiteral("readOnlyBox"), _options.vfs.ReadOnly)});
    addRow({rowLabel(l.allowOther()), checkBox(QStringLiteral("allowOtherBox"), _options.mount.AllowOther)});

    auto* modes = new QComboBox;
    modes->setObjectName(QStringLiteral("cacheModeList"));
    modes->addItems(_options.cacheModeNames);
    modes->setCurrentText(_options.selectedCacheMode);
    connect(modes, &QComboBox::activated, this,
            [this, modes](int i) { _options.selectedCacheMode = modes->itemText(i); });
    addRow({rowLabel(l.cacheMode()), modes});

    auto numberRow = [&](const QString& label, const QString& name, QString& text, PlainLabel** hint) {
        auto* f = field(name, text);
        connect(f, &QLineEdit::textEdited, this, [this, &text](const QString& t) {
            text = t;
            refreshHints();
        });
        auto* box = row();
        box->addWidget(rowLabel(label));
        box->addWidget(f);
        if (hint) {
            *hint = hintLabel(name + QStringLiteral("Hint"));
            box->addWidget(*hint, 1);
        } else {
            box->addStretch(1);
        }
        column->addLayout(box);
        return f;
    };
    _cacheMaxSizeField =
        numberRow(l.cacheMaxSize(), QStringLiteral("cacheMaxSize"), _options.vfs.cacheMaxSizeText, &_cacheMaxSizeHint);
    _cacheMaxAgeField =
        numberRow(l.cacheMaxAge(), QStringLiteral("cacheMaxAge"), _options.vfs.cacheMaxAgeText, &_cacheMaxAgeHint);
    _dirCacheTimeField =
        numberRow(l.dirCacheTime(), QStringLiteral("dirCacheTime"), _options.vfs.dirCacheTimeText, &_dirCacheTimeHint);
    if (!_windows) {
        _dirPermsField = field(QStringLiteral("dirPerms"), _options.vfs.dirPermsText);
        _filePermsField = field(QStringLiteral("filePerms"), _options.vfs.filePermsText);
        connect(_dirPermsField, &QLineEdit::textEdited, this,
                [this](const QString& t) { _options.vfs.dirPermsText = t; });
        connect(_filePermsField, &QLineEdit::textEdited, this,
                [this](const QString& t) { _options.vfs.filePermsText = t; });
        addRow({rowLabel(l.dirPermissions()), _dirPermsField, rowLabel(l.filePermissions()), _filePermsField});
    }
    return w;
}

void MountDialog::refreshHints()
{
    const AppLocalizations& l = AppLocalizations::of();
    if (_cacheMaxSizeHint) {
        const QString& size = _options.vfs.cacheMaxSizeText;
        const QString description = QStringLiteral("*") + l.cacheMaxSizeDescription();
        _cacheMaxSizeHint->setText(size == u"-1" ? description + QLatin1Char(' ')
                                                 : l.hintWithValue(description, formatBytesToMegabytes(size)));
    }
    auto timeHint = [&l](const QString& nanos) {
        return l.hintWithValue(QStringLiteral("*") + l.cacheMaxAgeDescription(),
                               l.minutesAmount(formatNanosecondsToMinutes(nanos)));
    };
    if (_cacheMaxAgeHint)
        _cacheMaxAgeHint->setText(timeHint(_options.vfs.cacheMaxAgeText));
    if (_dirCacheTimeHint)
        _dirCacheTimeHint->setText(timeHint(_options.vfs.dirCacheTimeText));
    if (_folderNameError) {
        // An empty name on a Windows drive is refused by rclone; elsewhere it would mount over the
        // target folder itself (the file system's root on Linux), which is refused here.
        const bool needed = _windows ? _localPathMode : true;
        _folderNameError->setText(needed && _folderName.isEmpty() ? l.thisFieldIsRequired() : QString());
        _folderNameError->setVisible(needed && _folderName.isEmpty());
    }
}

void MountDialog::refreshTargetList()
{
    if (!_targetList)
        return;
    const QStringList& entries = _localPathMode ? _driveRoots : _driveLetters;
    if (!_target || !entries.contains(*_target))
        _target = entries.isEmpty() ? std::nullopt : std::optional<QString>(entries.first());
    const QSignalBlocker block(_targetList);
    _targetList->clear();
    _targetList->addItems(entries);
    _targetList->setCurrentIndex(_target ? entries.indexOf(*_target) : -1);
}

void MountDialog::fillSourceList()
{
    const QSignalBlocker block(_sourceList);
    _sourceList->clear();
    for (const RemoteItem& remote : std::as_const(_remoteItems))
        _sourceList->addItem(remoteIcon(remote), remote.remoteName, remote.remoteName);
    showSourceRemote();
}

void MountDialog::refreshSourceList()
{
    const QList<RemoteItem>& now = FetchRemoteList::instance().remoteItems();
    if (now == _remoteItems)
        return; // an open list stays open
    _remoteItems = now;
    _remoteNames.clear();
    for (const RemoteItem& remote : std::as_const(_remoteItems))
        _remoteNames.append(remote.remoteName);
    fillSourceList();
}

void MountDialog::showSourceRemote()
{
    const int index = _sourceRemote ? _sourceList->findData(*_sourceRemote) : -1;
    _sourceList->setCurrentIndex(index);
    // A local root the list does not offer is still shown as the choice.
    _sourceList->setPlaceholderText(index < 0 && _sourceRemote ? *_sourceRemote : QString());
}

void MountDialog::showSource()
{
    showSourceRemote();
    _sourcePathField->setText(_sourcePath);
}

void MountDialog::takeSourceFromExplorer()
{
    SyncInfo location;
    if (_panelIndex >= 0 && _panelIndex < SyncItemsInfo::kPanelCount)
        location = SyncItemsInfo::instance().panels.at(_panelIndex);
    if (!location.remote.isEmpty())
        _sourceRemote = deleteColonInString(location.remote);
    // As the pane lists it: a slash in front of a remote's path would mount another folder.
    _sourcePath = locationPath(_sourceRemote.value_or(QString()), location.path);
    if (_windows) {
        _target = kAuto;
        refreshTargetList();
    } else if (_macOS) {
        const auto& selected = ConnectionController::instance().selectedConnection();
        _targetPath = selected && selected->isInternal ? QStringLiteral("Users/") + getCurrentUsername() : QString();
        _targetPathField->setText(_targetPath);
        _folderName = location.remote;
        _folderNameField->setText(_folderName);
        _options.vfs.dirPermsText = QStringLiteral("511");
        _options.vfs.filePermsText = QStringLiteral("438");
        _dirPermsField->setText(_options.vfs.dirPermsText);
        _filePermsField->setText(_options.vfs.filePermsText);
    } else if (isInternal()) {
        // The embedded rclone runs as this user, who cannot mount at the top of the file system:
        // the mount folder goes to ~/mnt, which rclone makes when it is missing.
        _targetPath = QDir::homePath().mid(1) + QStringLiteral("/mnt");
        _targetPathField->setText(_targetPath);
        if (_sourceRemote && !_sourceRemote->contains(QLatin1Char('/'))) {
            _folderName = *_sourceRemote;
            _folderNameField->setText(_folderName);
        }
    }
    showSource();
    refreshHints();
}

bool MountDialog::isInternal()
{
    const auto& selected = ConnectionController::instance().selectedConnection();
    return selected && selected->isInternal;
}

QCoro::Task<> MountDialog::browseSource()
{
    if (!_sourceRemote)
        co_return;
    QPointer<MountDialog> self(this);
    QString start = _sourcePath;
    while (start.startsWith(QLatin1Char('/')))
        start.remove(0, 1);
    const std::optional<QString> picked = co_await BrowseFolderSelectDialog::pick(this, *_sourceRemote, start);
    if (!self || !picked)
        co_return;
    _sourcePath = locationPath(*_sourceRemote, *picked);
    _sourcePathField->setText(_sourcePath);
}

QCoro::Task<> MountDialog::browseTarget()
{
    if (!_target || *_target == kAuto)
        co_return;
    QPointer<MountDialog> self(this);
    QString start = _targetPath;
    while (start.startsWith(QLatin1Char('/')))
        start.remove(0, 1);
    const std::optional<QString> picked = co_await BrowseFolderSelectDialog::pick(this, *_target, start);
    if (!self || !picked)
        co_return;
    _targetPath = addLeadingSlash(*picked);
    _targetPathField->setText(_targetPath);
}

bool MountDialog::isMountDriverInstalled(const QString& os)
{
    if (os == u"windows") {
        // The embedded rclone runs on this machine, where FUSE stands in for WinFsp.
        return isFuseInstalled();
    }
    if (os == u"macos") {
        try {
            return isMacFuseInstalled();
        } catch (const std::exception& e) {
            appLogDebug(QStringLiteral("Error checking macfuse installation: ") + QString::fromUtf8(e.what()));
            return false;
        }
    }
    return os == u"linux" && isFuseInstalled();
}

void MountDialog::checkMountDriver()
{
    const auto& selected = ConnectionController::instance().selectedConnection();
    const bool internal = selected && selected->isInternal;
    if (internal && isMountDriverInstalled(selected->os()))
        return;
    if (!isVisible())
        return; // closed meanwhile
    showDriverMessage(internal);
}

void MountDialog::showDriverMessage(bool internal)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* ok = new CustomFilledButton(l.ok());
    ok->setObjectName(QStringLiteral("dialogButton"));
    ok->setOnPressed([ok] { ModalDialog::closeContaining(ok, true); });
    QList<QWidget*> buttons;
    QString title = l.warning();
    QString text = l.cannotCheckIfSoftwareForMountingIsInstalled();
    if (internal) {
        title = l.error();
        text = _windows ? l.winFSPNotInstalled() : _macOS ? l.macFUSENotInstalled() : l.fuseNotInstalled();
        const QString address = driverPage(_windows ? AppSettings::mountDriverPageWindows
                                           : _macOS ? AppSettings::mountDriverPageMacOS
                                                    : AppSettings::mountDriverPageLinux);
        auto* download = new CustomFilledButton(l.goToDownloadPage());
        download->setObjectName(QStringLiteral("downloadButton"));
        download->setOnPressed([address] {
            if (!QDesktopServices::openUrl(QUrl(address)))
                appLogError(QStringLiteral("Could not launch ") + address);
        });
        buttons.append(download);
    }
    buttons.append(ok);
    auto* frame = new CustomDialog(CustomDialog::titleRow(title, false), messageLabel(text), buttons);
    frame->setMaximumWidth(kMessageDialogMaxWidth);
    DialogLayer::openIn(this, frame);
}

QString MountDialog::getCurrentUsername()
{
    for (const char* name : {"LOGNAME", "USER", "LNAME", "USERNAME"}) {
        if (qEnvironmentVariableIsSet(name))
            return qEnvironmentVariable(name);
    }
    return QStringLiteral("Unknown");
}

namespace {
// Two decimals as the interface language writes them ("60.00", "60,00"), without thousands separators,
// which the field beside the hint does not have either.
QString twoDecimals(double value)
{
    QLocale locale = LocaleNotifier::instance().locale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 2);
}
} // namespace

QString MountDialog::formatBytesToMegabytes(const QString& bytesText)
{
    if (bytesText.isEmpty())
        return QString();
    const double megabytes = static_cast<double>(bytesText.toLongLong()) / 1048576.0;
    if (megabytes < 1024)
        return twoDecimals(megabytes) + QStringLiteral(" MB");
    return twoDecimals(megabytes / 1024.0) + QStringLiteral(" GB");
}

QString MountDialog::formatNanosecondsToMinutes(const QString& nanosText)
{
    if (nanosText.isEmpty())
        return QString();
    return twoDecimals(static_cast<double>(nanosText.toLongLong()) / 6e10);
}

std::optional<QString> MountDialog::mountPoint() const
{
    if (_windows) {
        if (_localPathMode) {
            QString root = _target.value_or(QString());
            if (root.endsWith(QLatin1Char('/')))
                root.chop(1);
            QString path = addLeadingSlash(_targetPath);
            if (!path.endsWith(QLatin1Char('/')))
                path += QLatin1Char('/');
            return root + path + _folderName;
        }
        if (_target && *_target != kAuto)
            return *_target;
        if (_driveLetters.size() <= 1)
            return std::nullopt;
        return _driveLetters.last();
    }
    return _targetPath.isEmpty() ? _folderName : _targetPath + QLatin1Char('/') + _folderName;
}

QCoro::Task<> MountDialog::mount()
{
    const AppLocalizations& l = AppLocalizations::of();
    if (!_sourceRemote) {
        showAlertDialog(this, l.remoteSelRequired(), l.remoteSelRequiredDescription(), l.ok());
        co_return;
    }
    const bool folderMount = !_windows || _localPathMode;
    if (folderMount && _folderName.trimmed().isEmpty()) {
        // Without a name the target folder itself would be mounted over, with AllowNonEmpty hiding
        // what it holds (on Linux the file system's root).
        refreshHints();
        showAlertDialog(this, l.mount(), l.mountFolderNameRequired(), l.ok());
        co_return;
    }
    const QString fs = makeFsString(*_sourceRemote, _sourcePath, SyncItemsInfo::instance().localRoots,
                                    ConnectionController::instance().isWindows())
                           .fs;
    std::optional<QString> point = mountPoint();
    if (!point) {
        ModalDialog::closeContaining(this);
        co_return;
    }
    QPointer<MountDialog> self(this);
    const QPointer<QWidget> host = window();
    MountRequest request;
    request.fs = fs;
    request.point = _windows ? *point : QLatin1Char('/') + *point;
    request.windows = _windows;
    request.home = isInternal() ? QDir::homePath() : QString();
    request.mountType = _options.selectedMountType;
    MountOutcome outcome;
    try {
        request.mountOpt = _options.mount.toRequest(_windows);
        request.vfsOpt = _options.vfs.toRequest(_options.selectedCacheMode, _windows);
        const std::function<bool()> stillWanted = [self] { return !self.isNull(); };
        outcome = co_await MountController::instance().mount(request, stillWanted);
    } catch (const std::exception& e) {
        appLogDebug(QStringLiteral("mount - An error occurred: ") + QString::fromUtf8(e.what()));
    }
    if (outcome.result == MountOutcome::Result::abandoned)
        co_return;
    if (outcome.result == MountOutcome::Result::refused) {
        if (self)
            showAlertDialog(this, l.mount(), outcome.message, l.ok());
        co_return;
    }
    const bool ok = outcome.result == MountOutcome::Result::mounted;
    if (self) {
        Q_EMIT mountFinished(ok);
        if (ok)
            ModalDialog::closeContaining(self, true);
    }
    const QString failure =
        outcome.message.isEmpty() ? l.failedMount() : l.failedMount() + QStringLiteral("\n\n") + outcome.message;
    showAlertDialog(host, l.mount(), ok ? l.mountSuccess() : failure, l.ok());
}
