/*
 * Lists the mounts the connected rclone reports and lets the user open, unmount or add to them
 * from one dialog. show() puts the manager widget into a dialog frame and starts the first read;
 * after that each successful change reads the list again through fetchMounts(). That call stores
 * the answer in _mounts, and rebuild() makes the visible list afresh from _mounts and _loading, so
 * rows are not edited in place. The requests are coroutines during which the dialog may be closed,
 * so they hold guarded pointers and check them before touching the manager again.
 */
#include "ui/view/mount_and_sync/mount_manager_dlg.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/engine/mount_controller.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "ui/util/file_manager.h"
#include "ui/util/icons.h"
#include "ui/util/mnemonic.h"
#include "ui/util/remote_icon_painter.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/path_label.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/progress_circle.h"
#include "ui/view/connection/body_scroll_area.h"
#include "ui/view/mount_and_sync/mount_dialog.h"
#include "ui/view/theme_notifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kBodyWidth = 560;
constexpr int kBodyHeight = 300;
constexpr int kIconSize = 20;

// Asked again at each rebuild, so new rows take the colour of the theme in force at that moment.
QColor bodyText()
{
    return currentTheme().bodyPalette().color(QPalette::WindowText);
}

// The icon of the remote the mount shows: the text of fs up to its first colon names it; a folder or a
// name no remote has gets the local-disk icon, and a type without icon a grey question mark.
QLabel* mountIcon(const MountPoint& mount)
{
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("mountIcon"));
    icon->setFixedSize(kIconSize, kIconSize);
    // "sec:docs/a" is looked up as "sec" and "C:\data" as "C"; a text without a colon, such as
    // "/srv/data", is looked up whole.
    const RemoteItem remote = FetchRemoteList::instance().getRemoteItem(mount.fs.section(QLatin1Char(':'), 0, 0));
    icon->setProperty("remoteName", remote.remoteName);
    if (const std::optional<QImage> image = getIconImage(remote, kIconSize)) {
        QPixmap pm = QPixmap::fromImage(*image);
        // scaled() counts device pixels while the label counts logical ones, so the target size is
        // multiplied by the pixmap's ratio: at ratio 2 the picture is scaled to fit 40 x 40 and
        // still shows as 20 x 20.
        icon->setPixmap(pm.scaled(QSize(kIconSize, kIconSize) * pm.devicePixelRatio(), Qt::KeepAspectRatio,
                                  Qt::SmoothTransformation));
    } else {
        icon->setPixmap(materialPixmap(MaterialIcon::help, kIconSize, Qt::gray, icon->devicePixelRatioF()));
        icon->setProperty("unknownIcon", true);
    }
    return icon;
}

// Makes the flat buttons of a mount row; name becomes the object name by which the button can be
// found.
QPushButton* textButton(const QString& text, const QString& name)
{
    // QPushButton takes an ampersand in its text as the mark of a shortcut key, hence the pass
    // through asWritten.
    auto* button = new QPushButton(asWritten(text));
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The button's colour and font are set only in this callback. It changes a copy of the
    // palette, so the other colour roles stay as they were.
    watchTheme(button, [button](const AppTheme& t) {
        QPalette p = button->palette();
        p.setColor(QPalette::ButtonText, readableOn(t.primary, t.onPrimary));
        button->setPalette(p);
        button->setFont(t.font(t.textTheme.bodyMedium, QFont::DemiBold));
    });
    return button;
}

} // namespace

ModalDialog* MountManagerDlg::show(QWidget* context)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* manager = new MountManagerDlg;
    auto* newMount = new CustomFilledButton(l.newMount());
    newMount->setObjectName(QStringLiteral("newMountButton"));
    // The returned task is dropped on purpose of the flow: a QCoro task starts at once and runs on
    // without its handle, so the click handler does not wait.
    newMount->setOnPressed([manager] { manager->newMount(); });
    auto* unmountAll = new CustomFilledButton(l.unmountAll());
    unmountAll->setObjectName(QStringLiteral("unmountAllButton"));
    unmountAll->setOnPressed([manager] { manager->unmountAll(); });
    auto* close = new CustomFilledButton(l.close());
    close->setObjectName(QStringLiteral("closeButton"));
    close->setOnPressed([close] { ModalDialog::closeContaining(close); });

    auto* body = new CustomContainerInDlg(manager, kBodyWidth, kBodyHeight, QMargins(16, 16, 16, 16));
    auto* frame = new CustomDialog(CustomDialog::titleRow(l.mountManager()), body, {newMount, unmountAll, close});
    frame->setObjectName(QStringLiteral("mountManager"));
    // Covers only the frame's title and buttons; the manager has its own connection for the list.
    // With frame as context object the connection ends when the frame is destroyed, so the
    // captured pointers are not used after it.
    QObject::connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, frame,
                     [frame, newMount, unmountAll, close] {
                         const AppLocalizations& t = AppLocalizations::of();
                         if (auto* title = frame->title()->findChild<QLabel*>())
                             title->setText(t.mountManager());
                         newMount->setText(asWritten(t.newMount()));
                         unmountAll->setText(asWritten(t.unmountAll()));
                         close->setText(asWritten(t.close()));
                     });
    ModalDialog* dialog = DialogLayer::openIn(context, frame);
    // The list is read only when a dialog was really opened.
    if (dialog)
        manager->fetchMounts();
    return dialog;
}

MountManagerDlg::MountManagerDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mountManagerDlg"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(8);
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, &MountManagerDlg::rebuild);
    // _loading is still true here, so the first build shows the progress circle until
    // fetchMounts() has its answer.
    rebuild();
}

QCoro::Task<> MountManagerDlg::fetchMounts()
{
    // Becomes null if the manager is destroyed while the request runs; no member may be touched
    // after the co_await before this is checked.
    QPointer<MountManagerDlg> self(this);
    QList<MountPoint> mounts = co_await MountController::instance().fetchMountList();
    if (!self)
        co_return;
    _mounts = std::move(mounts);
    // Not set back to true by later reads, so a refresh leaves the old rows in view until the new
    // answer replaces them.
    _loading = false;
    rebuild();
    // Sent after the rebuild, so a receiver finds both mounts() and the rows up to date.
    Q_EMIT mountsChanged();
}

void MountManagerDlg::rebuild()
{
    if (_list) {
        // A row's button may be the caller: take the old list out now, free it later.
        _list->hide();
        // Losing its parent also removes the old list from _column, so the layout holds one list
        // at a time.
        _list->setParent(nullptr);
        _list->deleteLater();
    }
    const AppLocalizations& l = AppLocalizations::of();
    _list = new QWidget(this);
    auto* column = new QVBoxLayout(_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* heading = new PlainLabel(l.currentMounts());
    heading->setObjectName(QStringLiteral("currentMountsLabel"));
    heading->setLook(bodyText(), currentTheme().textTheme.bodyLarge, QFont::Bold);
    column->addWidget(heading);

    // Tested before the empty case: until the first answer _mounts is empty too, and that must not
    // read as "no active mounts".
    if (_loading) {
        column->addStretch(1);
        column->addWidget(new ProgressCircle, 0, Qt::AlignCenter);
        column->addStretch(1);
    } else if (_mounts.isEmpty()) {
        auto* none = new PlainLabel(l.noActiveMounts());
        none->setObjectName(QStringLiteral("noActiveMountsLabel"));
        none->setLook(bodyText(), currentTheme().textTheme.bodyMedium);
        column->addStretch(1);
        column->addWidget(none, 0, Qt::AlignCenter);
        column->addStretch(1);
    } else {
        auto* rows = new QWidget;
        auto* list = new QVBoxLayout(rows);
        list->setContentsMargins(0, 0, 4, 0);
        list->setSpacing(2);
        for (const MountPoint& mount : std::as_const(_mounts))
            list->addWidget(buildRow(mount));
        // Takes up the spare height, so a few rows stay together at the top.
        list->addStretch(1);
        column->addWidget(bodyScrollArea(rows, QStringLiteral("mountList")), 1);
    }
    _column->addWidget(_list);
    _list->show();
}

QWidget* MountManagerDlg::buildRow(const MountPoint& mount)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("mountRow"));
    row->setProperty("mountPoint", mount.mountPoint);
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    box->addWidget(mountIcon(mount));
    // A long path is cut in the middle, not wrapped (a path has no place to wrap) or pushed past the
    // buttons; the whole text is its tooltip.
    auto* text = new PathLabel(mount.fs + QStringLiteral(" -> ") + mount.mountPoint);
    text->setObjectName(QStringLiteral("mountText"));
    text->setLook(bodyText(), currentTheme().textTheme.bodyMedium);
    box->addWidget(text, 1);
    // Only the embedded rclone mounts on this machine; another rclone's mount point is a path over there.
    const auto& selected = ConnectionController::instance().selectedConnection();
    // Without a selected connection there is no Open button either; the unmount button below is
    // added in both cases.
    if (selected && selected->isInternal) {
        auto* open = textButton(l.open(), QStringLiteral("openButton"));
        // The mount is captured by value: the reference points into _mounts, which the next
        // refresh replaces.
        connect(open, &QPushButton::clicked, this, [this, mount] { openMount(mount); });
        box->addWidget(open);
    }
    auto* unmountButton = textButton(l.unmount(), QStringLiteral("unmountButton"));
    connect(unmountButton, &QPushButton::clicked, this, [this, mount] { unmount(mount); });
    box->addWidget(unmountButton);
    return row;
}

void MountManagerDlg::openMount(const MountPoint& mount)
{
    // Shown without a shell and without waiting. When nothing starts, a click that did nothing would
    // leave the person guessing: say so, naming the folder to open by other means.
    if (openInFileManager(mount.mountPoint, QString()))
        return;
    const AppLocalizations& l = AppLocalizations::of();
    showAlertDialog(this, l.open(), l.folderNotOpened(mount.mountPoint), l.ok());
}

// Takes the mount by value, because the coroutine goes on after the click handler and its row may
// be gone.
QCoro::Task<> MountManagerDlg::unmount(MountPoint mount)
{
    QPointer<MountManagerDlg> self(this);
    // Fetched before the wait, while the manager surely exists; it gives the message a place to
    // appear if the manager is closed before the answer comes.
    const QPointer<QWidget> host = window();
    const bool ok = co_await MountController::instance().unmount(mount);
    // Looked up after the wait, so the message is in the language current when the answer arrives.
    const AppLocalizations& l = AppLocalizations::of();
    QWidget* context = self ? static_cast<QWidget*>(self) : host.data();
    // The mount's fs leads ("sec: unmount success"): it names what the message is about.
    showAlertDialog(context, l.unmount(), mount.fs + u' ' + (ok ? l.unmountSuccess() : l.unmountFailed()), l.ok());
    // After a failure the rows stay as they are and nothing is read again.
    if (ok && self)
        co_await fetchMounts();
}

QCoro::Task<> MountManagerDlg::unmountAll()
{
    QPointer<MountManagerDlg> self(this);
    const QPointer<QWidget> host = window();
    // A copy, since a refresh ending during the wait replaces _mounts. The request thus covers the
    // mounts listed at the click.
    const QList<MountPoint> mounted = _mounts;
    const bool ok = co_await MountController::instance().unmountAll(mounted);
    const AppLocalizations& l = AppLocalizations::of();
    QWidget* context = self ? static_cast<QWidget*>(self) : host.data();
    showAlertDialog(context, l.unmountAll(), ok ? l.unmountAllSuccess() : l.unmountAllFailed(), l.ok());
    if (ok && self)
        co_await fetchMounts();
}

QCoro::Task<> MountManagerDlg::newMount()
{
    QPointer<MountManagerDlg> self(this);
    // -1 stands for no explorer panel, and false keeps a click outside from closing the mount
    // dialog.
    const QVariant result = co_await awaitResult(MountDialog::open(this, -1, false));
    // A dialog closed without a result gives an invalid QVariant, which toBool() turns into false,
    // so the list is not read again.
    if (self && result.toBool())
        co_await fetchMounts();
}
