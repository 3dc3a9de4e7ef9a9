#include "ui/view/connection/connection_manager_dialog.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/db/job.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/rc/api.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/confirm_dialog.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/message_dialog.h"
#include "ui/view/components/loading_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/progress_circle.h"
#include "ui/view/components/transient_notification.h"
#include "ui/view/connection/body_scroll_area.h"
#include "ui/view/connection/connection_card.h"
#include "ui/view/connection/connection_failure_text.h"
#include "ui/view/connection/new_connection_dialog.h"
#include "ui/view/theme_notifier.h"

#include <QFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 650;

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(9);
    watchTheme(line, [line](const AppTheme&) {
        QPalette p = line->palette();
        p.setColor(QPalette::WindowText, Qt::gray);
        line->setPalette(p);
    });
    return line;
}

PlainLabel* boldLine(const QString& text, const QString& name)
{
    auto* label = new PlainLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    watchTheme(label, [label](const AppTheme& t) {
        label->setLook(t.bodyPalette().color(QPalette::WindowText), t.textTheme.bodyLarge, QFont::Bold);
    });
    return label;
}

CustomFilledButton* closingButton(const QString& text, const QString& name, const QVariant& result)
{
    auto* button = new CustomFilledButton(text);
    button->setObjectName(name);
    button->setOnPressed([button, result] { ModalDialog::closeContaining(button, result); });
    return button;
}

// The update's confirmation: closes with true only from Proceed.
ModalDialog* openSelfUpdateConfirmation(QWidget* context, const QString& executable)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(messageLabel(l.areYouSureYouWantToUpdateRclone()));
    column->addSpacing(20);
    auto* path = messageLabel(executable);
    path->setObjectName(QStringLiteral("executablePath"));
    column->addWidget(path);
    column->addSpacing(40);
    column->addWidget(messageLabel(l.thisWillStopAllActiveTransfers()));
    column->addStretch(1);
    content->setMinimumHeight(150);
    content->setMaximumWidth(600);

    auto* cancel = closingButton(l.cancel(), QStringLiteral("cancelButton"), false);
    auto* proceed = closingButton(l.proceed(), QStringLiteral("proceedButton"), true);
    CustomFilledButton::Style red = proceed->effectiveStyle();
    red.text = red.hoverText = QColor(0xFFE53935);
    proceed->setButtonStyle(red);
    auto* dialog = new CustomDialog(CustomDialog::titleRow(l.confirmSelfUpdate(), false), content, {cancel, proceed});
    dialog->setObjectName(QStringLiteral("selfUpdateConfirmation"));
    dialog->setMaximumWidth(kMessageDialogMaxWidth);
    return DialogLayer::openIn(context, dialog);
}

// The update's outcome, in the window the manager was opened in, whether or not it is still open.
ModalDialog* showSelfUpdateResult(QWidget* host, const QString& text)
{
    auto* title = new QWidget; // the outcome has no title
    title->hide();
    auto* ok = closingButton(AppLocalizations::of().ok(), QStringLiteral("dialogButton"), true);
    auto* dialog = new CustomDialog(title, messageLabel(text), {ok});
    dialog->setObjectName(QStringLiteral("selfUpdateResult"));
    dialog->setMaximumWidth(400);
    return DialogLayer::openIn(host, dialog);
}

// The saved jobs (not their extra destinations) that belong to a connection; 0 when the database cannot
// be read, so that a broken database does not keep the user from removing a connection.
QCoro::Task<int> savedJobCount(QString connectionName)
{
    try {
        const QList<Job> jobs = co_await Job::getAll();
        co_return static_cast<int>(std::count_if(jobs.begin(), jobs.end(), [&](const Job& job) {
            return job.connectionName.valueOr(QString()) == connectionName &&
                   job.isChildJob.valueOr(QString()) != QStringLiteral("true");
        }));
    } catch (const std::exception& e) {
        appLogError(QStringLiteral("Failed to count the saved jobs of a connection: ") + QString::fromUtf8(e.what()));
        co_return 0;
    }
}

} // namespace

ModalDialog* ConnectionManagerDialog::show(QWidget* context)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* manager = new ConnectionManagerDialog;
    auto* close = closingButton(l.close(), QStringLiteral("closeButton"), QVariant());
    auto* frame =
        new CustomDialog(CustomDialog::titleRow(l.connectionManager()),
                         new CustomContainerInDlg(manager, kWidth, kHeight, QMargins(16, 16, 16, 16)), {close});
    frame->setObjectName(QStringLiteral("connectionManager"));
    ModalDialog* dialog = DialogLayer::openIn(context, frame);
    if (dialog)
        manager->initialize();
    return dialog;
}

ConnectionManagerDialog::ConnectionManagerDialog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("connectionManagerDialog"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

QCoro::Task<> ConnectionManagerDialog::initialize()
{
    QPointer<ConnectionManagerDialog> self(this);
    co_await ConnectionController::instance().init();
    if (self)
        rebuild();
}

bool ConnectionManagerDialog::isSelected(const ConnectionInfo& info) const
{
    const auto& selected = ConnectionController::instance().selectedConnection();
    return selected && selected->displayName == info.displayName;
}

void ConnectionManagerDialog::rebuild()
{
    const int scrolled = _list ? _list->verticalScrollBar()->value() : 0;
    if (_body) {
        // A button of the old body may be the caller: take it out now, free it later.
        _body->hide();
        _body->setParent(nullptr);
        _body->deleteLater();
    }
    _body = new QWidget(this);
    auto* column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const ConnectionController& controller = ConnectionController::instance();
    if (const auto& selected = controller.selectedConnection()) {
        column->addWidget(buildHeader(*selected));
        column->addWidget(divider());
    }
    if (const auto& internal = controller.internalConnection())
        column->addWidget(buildEmbeddedCard(*internal, isSelected(*internal)));
    column->addWidget(divider());
    column->addWidget(boldLine(AppLocalizations::of().externalRcloneList(), QStringLiteral("externalListHeading")));
    column->addSpacing(3);
    column->addWidget(buildExternalRcloneList(), 1);
    _column->addWidget(_body);
    _body->show(); // at once, so the rebuilt cards are there for whoever reacts to rebuilt()
    _list->verticalScrollBar()->setValue(scrolled);
    Q_EMIT rebuilt();
}

QWidget* ConnectionManagerDialog::buildHeader(const ConnectionInfo& selected)
{
    const AppLocalizations& l = AppLocalizations::of();
    return boldLine(l.labelValue(l.connectedTo(), selected.displayName), QStringLiteral("connectedToHeader"));
}

QWidget* ConnectionManagerDialog::buildEmbeddedCard(const ConnectionInfo& internal, bool selected)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* card = new ConnectionCard(selected);
    card->setObjectName(QStringLiteral("embeddedCard"));
    card->addLine(l.embeddedRclone(), true);
    card->addLine(l.labelValue(l.address(), internal.remoteAddress));
    if (!_selfUpdating)
        card->addLine(l.labelValue(QStringLiteral("Rclone ") + l.version(), internal.rcloneVersion));
    card->addSpace(5);
    if (_selfUpdating) {
        card->setRowWidget(new ProgressCircle(28));
        return card;
    }
    auto* connectButton = card->addButton(selected ? l.connected() : l.connect(), QStringLiteral("connectButton"));
    auto* update = card->addButton(l.selfUpdate(), QStringLiteral("selfUpdateButton"));
    connect(connectButton, &QPushButton::clicked, this, [this, internal] { connectTo(internal); });
    connect(update, &QPushButton::clicked, this, [this] { confirmSelfUpdate(); });
    return card;
}

QWidget* ConnectionManagerDialog::buildExternalRcloneList()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* cards = new QWidget;
    cards->setObjectName(QStringLiteral("externalCards"));
    auto* list = new QVBoxLayout(cards);
    list->setContentsMargins(0, 0, 4, 0);
    list->setSpacing(8);
    for (const ConnectionInfo& info : ConnectionController::instance().connections())
        list->addWidget(buildExternalCard(info));
    list->addStretch(1);

    _list = bodyScrollArea(cards, QStringLiteral("externalList"));
    column->addWidget(_list, 1);
    column->addSpacing(10);

    auto* add = new CustomFilledButton(AppLocalizations::of().newConnection());
    add->setObjectName(QStringLiteral("newConnectionButton"));
    add->setOnPressed([this] { newConnection(); });
    column->addWidget(add);
    return box;
}

QWidget* ConnectionManagerDialog::buildExternalCard(const ConnectionInfo& info)
{
    const AppLocalizations& l = AppLocalizations::of();
    const bool selected = isSelected(info);
    // A check made through Connect fills in the selected record, not the list entry.
    QString version = info.rcloneVersion;
    if (selected && !ConnectionController::instance().selectedConnection()->rcloneVersion.isEmpty())
        version = ConnectionController::instance().selectedConnection()->rcloneVersion;

    auto* card = new ConnectionCard(selected);
    card->setObjectName(QStringLiteral("connectionCard"));
    card->setProperty("displayName", info.displayName);
    card->addLine(info.displayName, true, Qt::AlignHCenter);
    card->addLine(l.labelValueSpaced(l.addressLabel(), info.remoteAddress));
    card->addLine(l.labelValue(l.userNameLabel(), info.userName)); // never the password
    if (info.lacksItsPassword())
        card->addLine(l.connectionPasswordCannotBeRead())->setObjectName(QStringLiteral("passwordUnreadableLine"));
    card->addLine(l.labelValue(QStringLiteral("Rclone ") + l.version(), version));
    card->addSpace(5);
    auto* connectButton = card->addButton(selected ? l.connected() : l.connect(), QStringLiteral("connectButton"));
    auto* edit = card->addButton(l.edit(), QStringLiteral("editButton"));
    auto* remove = card->addButton(l.delete_(), QStringLiteral("deleteButton"));
    connect(connectButton, &QPushButton::clicked, this, [this, info] { connectTo(info); });
    connect(edit, &QPushButton::clicked, this, [this, info] { editConnection(info); });
    connect(remove, &QPushButton::clicked, this, [this, info] { deleteConnection(info); });
    return card;
}

void ConnectionManagerDialog::showConnectionFailedDialog(const QString& reason)
{
    const AppLocalizations& l = AppLocalizations::of();
    showAlertDialog(this, l.connectionFailed(), reason, l.close());
}

QCoro::Task<> ConnectionManagerDialog::connectTo(ConnectionInfo info)
{
    const AppLocalizations& l = AppLocalizations::of();
    QPointer<ConnectionManagerDialog> self(this);
    if (info.lacksItsPassword()) {
        // Nothing is sent: its requests would carry an empty password, which a server may well take.
        showConnectionFailedDialog(
            ConnectionController::unopenedPasswordNotice(info.displayName, info.unopenedPassword()->why));
        co_return;
    }
    QPointer<ModalDialog> loading = showLoadingDialog(this);
    const ConnectionController::ConnectionCheck checked = co_await ConnectionController::checkBeforeSelecting(info);
    const API::VersionCheck& check = checked.result;
    if (loading)
        loading->close();
    if (!self)
        co_return;
    if (!check.ok) {
        TransientNotification::show(this, l.connectionTest(), l.failedToConnect());
        showConnectionFailedDialog(connectionFailureText(check, info.remoteAddressText));
        co_return;
    }
    TransientNotification::show(this, l.connectionTest(), l.successfullyConnected());
    co_await ConnectionController::instance().selectConnection(checked.tested);
    if (self)
        rebuild();
}

QCoro::Task<> ConnectionManagerDialog::newConnection()
{
    QPointer<ConnectionManagerDialog> self(this);
    const bool saved = co_await NewConnectionDialog::show(
        this, [](ConnectionInfo info) { return ConnectionController::instance().addConnection(std::move(info)); });
    if (saved && self)
        rebuild();
}

QCoro::Task<> ConnectionManagerDialog::editConnection(ConnectionInfo info)
{
    QPointer<ConnectionManagerDialog> self(this);
    const bool saved = co_await NewConnectionDialog::show(
        this, [](ConnectionInfo next) { return ConnectionController::instance().addConnection(std::move(next)); },
        std::move(info));
    if (saved && self)
        rebuild();
}

QCoro::Task<> ConnectionManagerDialog::deleteConnection(ConnectionInfo info)
{
    QPointer<ConnectionManagerDialog> self(this);
    // The connection's saved jobs go with it: ask first when there are any.
    if (const int jobs = co_await savedJobCount(info.displayName); jobs > 0 && self) {
        const AppLocalizations& l = AppLocalizations::of();
        ConfirmDialogOptions options;
        options.title = l.deleteConnection();
        options.proceedButtonText = l.delete_();
        options.context = this;
        if (!co_await showConfirmDialog(l.deleteConnectionAndJobs(jobs), options))
            co_return;
    }
    if (!self)
        co_return;
    // The entry leaves the list at once, so the rebuild no longer shows it; it comes back when the list
    // could not be saved.
    QCoro::Task<bool> removal = ConnectionController::instance().removeConnection(info);
    rebuild();
    const bool removed = co_await std::move(removal);
    if (!self)
        co_return;
    rebuild();
    if (!removed) {
        const AppLocalizations& l = AppLocalizations::of();
        showAlertDialog(this, l.error(), l.connectionNotDeleted(), l.ok());
    }
}

QCoro::Task<> ConnectionManagerDialog::confirmSelfUpdate()
{
    const AppLocalizations& l = AppLocalizations::of();
    QPointer<ConnectionManagerDialog> self(this);
    const QPointer<QWidget> host = window();
    const QString executable = EmbeddedRcloneManager::getRcloneExecutablPath();
    if (!EmbeddedRcloneManager::canSelfUpdate(executable)) {
        showAlertDialog(this, l.selfUpdate(), l.rcloneCannotSelfUpdate(executable), l.ok());
        co_return;
    }
    const QVariant answer = co_await awaitResult(openSelfUpdateConfirmation(this, executable));
    if (!self || !answer.toBool())
        co_return;
    _selfUpdating = true;
    rebuild();
    const int code = co_await EmbeddedRcloneManager::instance().selfUpdate();
    if (self) {
        _selfUpdating = false;
        rebuild();
    }
    QString text;
    if (code == 0)
        text = l.rcloneSelfUpdateSucceeded();
    else if (!EmbeddedRcloneManager::canSelfUpdate(executable))
        text = l.rcloneCannotSelfUpdate(executable);
    else
        text = l.rcloneSelfUpdateFailed(code);
    showSelfUpdateResult(host, text);
}
