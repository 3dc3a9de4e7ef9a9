#include "ui/view/remote/new_remote_name_page.h"

#include "core/l10n/app_localizations.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/remote/new_remote_dialog_state.h"
#include "ui/view/theme_notifier.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {
constexpr int kFieldWidth = 360;
} // namespace

NewRemoteNamePage::NewRemoteNamePage(NewRemoteDialogState& state, QWidget* parent)
    : QWidget(parent), _state(state), _caption(new PlainLabel(QString(), this)),
      _field(new QLineEdit(state.remoteName(), this)), _error(new PlainLabel(QString(), this))
{
    setObjectName(QStringLiteral("namePage"));
    const AppLocalizations& l = AppLocalizations::of();
    _caption->setObjectName(QStringLiteral("remoteNameLabel"));
    _caption->setText(_state.isEditMode() ? l.remoteName() + QStringLiteral("* (") + l.readOnly() + QLatin1Char(')')
                                          : l.remoteName() + QStringLiteral("*"));
    _caption->setBuddy(_field);
    _field->setObjectName(QStringLiteral("remoteNameField"));
    _field->setFixedWidth(kFieldWidth);
    _field->setReadOnly(_state.isEditMode());
    _error->setObjectName(QStringLiteral("remoteNameError"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);
    column->addWidget(_caption);
    column->addWidget(_field);
    column->addWidget(_error);
    column->addStretch(1);

    connect(_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        _state.setRemoteName(text);
        refresh();
        Q_EMIT nameChanged();
    });
    watchTheme(this, [this](const AppTheme& t) {
        _caption->setLook(t.onSurface, t.textTheme.bodyMedium, QFont::DemiBold);
        _error->setLook(t.error, t.textTheme.bodySmall);
    });
    refresh();
}

void NewRemoteNamePage::refresh()
{
    const AppLocalizations& l = AppLocalizations::of();
    _error->setText(_state.nameTaken() ? l.remoteNameTaken() : l.thisFieldIsRequired());
    _error->setVisible(_state.remoteName().isEmpty() || _state.nameTaken());
}
