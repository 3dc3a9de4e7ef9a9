#include "ui/view/connection/new_connection_dialog.h"

#include "core/controller/connections/connection_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/rc/api.h"
#include "core/rc/rc_http_client.h"
#include "core/rc/rc_peer_check.h"
#include "ui/util/mnemonic.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/loading_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/transient_notification.h"
#include "ui/view/connection/body_scroll_area.h"
#include "ui/view/connection/connection_failure_text.h"
#include "ui/view/theme_notifier.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using Field = ConnectionForm::Field;
using Refusal = ConnectionForm::SaveRefusal;

namespace {

constexpr int kWidth = 400;
constexpr int kEntrySpacing = 20;
constexpr int kMinFormHeight = 200;
constexpr int kWindowReserve = 220; // the editor's title, margins and the layer's gaps

QString fieldName(Field field)
{
    switch (field) {
    case Field::displayName:
        return QStringLiteral("displayName");
    case Field::remoteAddress:
        return QStringLiteral("remoteAddress");
    case Field::userName:
        return QStringLiteral("userName");
    case Field::password:
        return QStringLiteral("password");
    }
    return {};
}

QPushButton* textButton(const QString& text, const QString& name)
{
    auto* b = new QPushButton(asWritten(text));
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

ModalDialog* NewConnectionDialog::open(QWidget* context, SaveCallback save, std::optional<ConnectionInfo> toEdit)
{
    const AppLocalizations& l = AppLocalizations::of();
    const bool edit = toEdit.has_value();
    auto* editor = new NewConnectionDialog(std::move(save), std::move(toEdit));
    auto* scroll = bodyScrollArea(editor, QStringLiteral("connectionFormScroll"));
    editor->fitScrollArea();
    auto* frame = new CustomDialog(CustomDialog::titleRow(edit ? l.editConnection() : l.newConnection()),
                                   new CustomContainerInDlg(scroll, kWidth));
    frame->setObjectName(QStringLiteral("connectionEditor"));
    ModalDialogOptions options;
    options.dismissOnBarrier = false;
    ModalDialog* dialog = DialogLayer::openIn(context, frame, options);
    // Only now in its window, the form knows the room it has: fitted before the first key, so that the
    // first key does not take a scroll bar away and move the form sideways.
    if (dialog)
        editor->fitScrollArea();
    return dialog;
}

QCoro::Task<bool> NewConnectionDialog::show(QWidget* context, SaveCallback save, std::optional<ConnectionInfo> toEdit)
{
    const QVariant result = co_await awaitResult(open(context, std::move(save), std::move(toEdit)));
    co_return result.isValid() && result.toBool();
}

NewConnectionDialog::NewConnectionDialog(SaveCallback save, std::optional<ConnectionInfo> toEdit, QWidget* parent)
    : QWidget(parent), _save(std::move(save)), _form(std::move(toEdit))
{
    setObjectName(QStringLiteral("newConnectionDialog"));
    const AppLocalizations& l = AppLocalizations::of();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 10);
    column->setSpacing(kEntrySpacing);

    addTextField(column, Field::displayName, l.displayName(), false);
    addTextField(column, Field::remoteAddress, l.remoteAddress(), false);
    _httpWarning = new PlainLabel(l.plainHttpCredentialsWarning(), this);
    _httpWarning->setObjectName(QStringLiteral("plainHttpWarning"));
    _httpWarning->setWordWrap(true);
    column->addWidget(_httpWarning);

    _useAccount = new QCheckBox(asWritten(l.thisConnectionUsesAnAccount()), this);
    _useAccount->setObjectName(QStringLiteral("useAccountBox"));
    _useAccount->setChecked(_form.useAccount());
    column->addWidget(_useAccount);
    connect(_useAccount, &QCheckBox::toggled, this, [this](bool on) {
        _form.setUseAccount(on);
        refresh();
    });

    _accountRows = new QWidget(this);
    auto* account = new QVBoxLayout(_accountRows);
    account->setContentsMargins(0, 0, 0, 0);
    account->setSpacing(kEntrySpacing);
    addTextField(account, Field::userName, l.userName(), false);
    addTextField(account, Field::password, l.password(), true);
    column->addWidget(_accountRows);

    auto* buttons = new QHBoxLayout;
    auto* test = textButton(l.testConnection(), QStringLiteral("testConnectionButton"));
    auto* store = textButton(l.save(), QStringLiteral("saveButton"));
    buttons->addStretch(1);
    buttons->addWidget(test);
    buttons->addStretch(1);
    buttons->addWidget(store);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(test, &QPushButton::clicked, this, [this] { testConnection(); });
    connect(store, &QPushButton::clicked, this, [this] { this->save(); });

    watchTheme(this, [this](const AppTheme& t) {
        for (PlainLabel* hint : std::as_const(_hints))
            hint->setLook(t.error, t.textTheme.bodySmall);
        _httpWarning->setLook(t.error, t.textTheme.bodySmall);
    });
    refresh();
}

void NewConnectionDialog::addTextField(QVBoxLayout* column, Field field, const QString& caption, bool masked)
{
    auto* entry = new QWidget;
    auto* box = new QVBoxLayout(entry);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    auto* label = new PlainLabel(caption, entry);
    label->setObjectName(fieldName(field) + QStringLiteral("Label"));
    auto* edit = new QLineEdit(_form.text(field), entry);
    edit->setObjectName(fieldName(field) + QStringLiteral("Field"));
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    label->setBuddy(edit);
    auto* hint = new PlainLabel(AppLocalizations::of().thisFieldIsRequired(), entry);
    hint->setObjectName(fieldName(field) + QStringLiteral("Hint"));
    // The hint comes and goes with each key; its room stays, so the form below does not jump.
    QSizePolicy keepRoom = hint->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    hint->setSizePolicy(keepRoom);
    box->addWidget(label);
    box->addWidget(edit);
    box->addWidget(hint);
    column->addWidget(entry);
    _fields.insert(field, edit);
    _hints.insert(field, hint);
    connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
        _form.setText(field, text);
        refresh();
    });
}

void NewConnectionDialog::refresh()
{
    for (Field f : ConnectionForm::kFields)
        _hints.value(f)->setVisible(_form.showsRequiredHint(f));
    _accountRows->setVisible(_form.useAccount());
    _httpWarning->setVisible(_form.sendsCredentialsInClear());
    const QString host = ConnectionForm::hostToLookUp(_form.text(Field::remoteAddress));
    if (_form.useAccount() && !host.isEmpty() && !_form.hostLookedUp(host) && !_lookingUp.contains(host))
        lookUpHost(host);
    fitScrollArea();
}

QCoro::Task<> NewConnectionDialog::lookUpHost(QString host)
{
    QPointer<NewConnectionDialog> self(this);
    _lookingUp.insert(host);
    const std::optional<QList<QHostAddress>> addresses = co_await RcHttpClient::lookUp(host);
    if (!self)
        co_return;
    _lookingUp.remove(host);
    // No answer in time: taken for another machine's, as before the look-up.
    const bool here = addresses && std::any_of(addresses->cbegin(), addresses->cend(),
                                               [](const QHostAddress& a) { return RcPeerCheck::isThisMachine(a); });
    _form.noteHostLookup(host, here);
    refresh();
}

void NewConnectionDialog::fitScrollArea()
{
    // The form scrolls only when the window is too low for it; otherwise the editor follows its height.
    QWidget* viewport = parentWidget();
    auto* scroll = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
    if (!scroll)
        return;
    const int room = std::max(kMinFormHeight, window()->height() - kWindowReserve);
    scroll->setMinimumHeight(std::min(sizeHint().height(), room));
}

void NewConnectionDialog::showMessageDialog(const QString& title, const QString& text)
{
    showAlertDialog(this, title, text, AppLocalizations::of().ok());
}

QCoro::Task<> NewConnectionDialog::testConnection()
{
    if (_busy)
        co_return;
    _busy = true;
    QPointer<NewConnectionDialog> self(this);
    QPointer<ModalDialog> loading = showLoadingDialog(this);
    // The check runs on a copy: the editor may go away (its window closing) while it waits.
    ConnectionInfo probe = _form.workingCopy();
    const ConnectionController::ConnectionCheck checked = co_await ConnectionController::testConnection(probe);
    const API::VersionCheck& check = checked.result;
    const ConnectionInfo& tested = checked.tested;
    const bool ok = check.ok;
    if (loading)
        loading->close();
    if (!self)
        co_return;
    _busy = false;
    _form.setConnectionTested(ok);
    if (ok) {
        _form.workingCopy().setOs(tested.os());
        _form.workingCopy().rcloneVersion = tested.rcloneVersion;
    }
    refresh();
    const AppLocalizations& l = AppLocalizations::of();
    if (ok)
        TransientNotification::show(this, l.connectionTest(), l.successfullyConnected());
    else
        showMessageDialog(l.connectionTest(), connectionFailureText(check, tested.remoteAddressText));
}

QString NewConnectionDialog::refusalText(Refusal refusal) const
{
    const AppLocalizations& l = AppLocalizations::of();
    switch (refusal) {
    case Refusal::notTested:
        return l.testConnectionMustBeSuccessful();
    case Refusal::emptyDisplayName:
        return l.displayNameRequired();
    case Refusal::reservedDisplayName:
        return l.displayNameReserved(ConnectionInfo::kEmbeddedName);
    case Refusal::duplicateDisplayName:
        return l.displayNameExists();
    case Refusal::none:
        break;
    }
    return {};
}

QCoro::Task<> NewConnectionDialog::save()
{
    if (_busy)
        co_return;
    ConnectionController& controller = ConnectionController::instance();
    const Refusal refusal = _form.saveRefusal(controller.connections());
    if (refusal != Refusal::none) {
        showMessageDialog(AppLocalizations::of().saveError(), refusalText(refusal));
        co_return;
    }
    const ConnectionInfo info = _form.committed();
    QPointer<NewConnectionDialog> self(this);
    bool stored = false;
    _busy = true;
    if (!_form.isEditMode()) {
        if (_save)
            stored = co_await _save(info);
    } else {
        stored = co_await controller.editConnection(*_form.connectionToEdit(), info);
    }
    if (!self)
        co_return;
    _busy = false;
    if (!stored) {
        // Nothing was stored (its password could not be protected): the user keeps what was entered.
        const AppLocalizations& l = AppLocalizations::of();
        showMessageDialog(l.saveError(), l.connectionNotSaved());
        co_return;
    }
    ModalDialog::closeContaining(this, true);
}
