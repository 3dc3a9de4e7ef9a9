#include "ui/view/explorer/explorer_name_dialog.h"

#include "core/controller/files/file_operation.h"
#include "core/l10n/app_localizations.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/theme_notifier.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ModalDialog* ExplorerNameDialog::open(QWidget* context, const QString& title, int titleSize, const QString& hint,
                                      const QString& confirmText, const QString& objectName, Check check)
{
    auto* body = new ExplorerNameDialog(title, titleSize, hint, confirmText, std::move(check));
    body->setObjectName(objectName);
    ModalDialog* dialog = DialogLayer::openIn(context, body);
    if (dialog)
        body->_field->setFocus();
    return dialog;
}

ExplorerNameDialog::ExplorerNameDialog(const QString& title, int titleSize, const QString& hint,
                                       const QString& confirmText, Check check, QWidget* parent)
    : QWidget(parent), _check(std::move(check))
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* heading = new PlainLabel(title);
    heading->setObjectName(u"dialogTitle"_s);
    QFont f = heading->font();
    f.setPixelSize(titleSize);
    heading->setFont(f);
    heading->setWordWrap(true);

    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    _field = new QLineEdit;
    _field->setObjectName(u"nameField"_s);
    _field->setPlaceholderText(hint);
    _field->setMinimumWidth(360);
    column->addWidget(_field);
    _problem = new PlainLabel;
    _problem->setObjectName(u"nameProblem"_s);
    _problem->setWordWrap(true);
    _problem->hide();
    watchTheme(_problem, [this](const AppTheme& t) {
        QPalette p = _problem->palette();
        p.setColor(QPalette::WindowText, t.error);
        _problem->setPalette(p);
    });
    column->addWidget(_problem);

    auto* cancel = new CustomFilledButton(l.cancel(), [this] { ModalDialog::closeContaining(this); });
    cancel->setObjectName(u"cancelButton"_s);
    auto* ok = new CustomFilledButton(confirmText, [this] { confirm(); });
    ok->setObjectName(u"confirmButton"_s);
    connect(_field, &QLineEdit::returnPressed, this, [this] { confirm(); });
    connect(_field, &QLineEdit::textEdited, _problem, &QWidget::hide);

    auto* frame = new CustomDialog(heading, new CustomContainerInDlg(inner), {cancel, ok});
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(frame);
}

std::optional<QString> ExplorerNameDialog::nameRefusal(const QString& name)
{
    if (FileOperation::nameProblem(name).isEmpty())
        return std::nullopt;
    const AppLocalizations& l = AppLocalizations::of();
    if (name == u"."_s || name == u".."_s)
        return l.nameNotDots();
    return l.nameNoSeparator();
}

QCoro::Task<std::optional<QString>> ExplorerNameDialog::takenNameRefusal(QString remote, QString parentPath,
                                                                         QString name, QString ownName)
{
    const FileOperation::NameCheck found = co_await FileOperation::checkName(remote, parentPath, name, ownName);
    switch (found) {
    case FileOperation::NameCheck::unknown:
        co_return AppLocalizations::of().nameCheckFailed();
    case FileOperation::NameCheck::taken:
        co_return AppLocalizations::of().nameAlreadyExists(name);
    case FileOperation::NameCheck::free:
        break;
    }
    co_return std::nullopt;
}

QCoro::Task<> ExplorerNameDialog::confirm()
{
    if (_checking)
        co_return;
    const QString name = _field->text().trimmed();
    if (name.isEmpty()) {
        ModalDialog::closeContaining(this);
        co_return;
    }
    std::optional<QString> refusal = nameRefusal(name);
    if (!refusal && _check) {
        QPointer<ExplorerNameDialog> self(this);
        _checking = true;
        refusal = co_await _check(name);
        if (!self)
            co_return;
        _checking = false;
    }
    if (refusal) {
        _problem->setText(*refusal);
        _problem->show();
        Q_EMIT checked();
        co_return;
    }
    Q_EMIT checked();
    ModalDialog::closeContaining(this, name);
}
