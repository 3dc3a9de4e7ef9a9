#include "ui/view/remote/new_remote_option_row.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/model/option.h"
#include "ui/util/icons.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/theme_notifier.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr char16_t kArrowDropDown = 0xe5c5;
} // namespace

NewRemoteOptionRow::NewRemoteOptionRow(const Option& option, int index, QWidget* parent)
    : QWidget(parent), _index(index), _field(new QLineEdit(option.valueText, this)),
      _caption(new PlainLabel(option.required ? option.name + QStringLiteral(" *") : option.name, this)),
      _error(new PlainLabel(QString(), this)), _help(new PlainLabel(option.help, this))
{
    setObjectName(QStringLiteral("optionRow_") + option.name);
    _field->setObjectName(QStringLiteral("optionField"));
    _caption->setObjectName(QStringLiteral("optionCaption"));
    _error->setObjectName(QStringLiteral("optionError"));
    _help->setObjectName(QStringLiteral("optionHelp"));
    _caption->setBuddy(_field);
    if (option.holdsSecret())
        _field->setEchoMode(QLineEdit::Password);
    _help->setWordWrap(true);
    _help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _error->hide();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 8);
    row->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->setSpacing(3);
    left->addWidget(_caption);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(2);
    fieldRow->addWidget(_field, 1);
    if (option.holdsSecret()) {
        // Shown only on request: a key or token typed or pasted here is as secret as a password.
        _reveal = new QToolButton(this);
        _reveal->setObjectName(QStringLiteral("optionReveal"));
        _reveal->setCheckable(true);
        _reveal->setAutoRaise(true);
        _reveal->setIconSize(QSize(20, 20));
        _reveal->setCursor(Qt::PointingHandCursor);
        fieldRow->addWidget(_reveal);
        connect(_reveal, &QToolButton::toggled, this, [this](bool shown) {
            _field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
            showReveal();
        });
        connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, &NewRemoteOptionRow::showReveal);
    }
    const bool hasExamples = option.examples && !option.examples->isEmpty();
    if (hasExamples || option.type == QLatin1String("bool")) {
        _arrow = new QToolButton(this);
        _arrow->setObjectName(QStringLiteral("optionArrow"));
        _arrow->setAutoRaise(true);
        _arrow->setIconSize(QSize(22, 22));
        _arrow->setCursor(Qt::PointingHandCursor);
        fieldRow->addWidget(_arrow);
        connect(_arrow, &QToolButton::clicked, this, [this] { Q_EMIT arrowPressed(_index); });
    }
    left->addLayout(fieldRow);
    left->addWidget(_error);
    left->addStretch(1);
    row->addLayout(left, 1);
    row->addWidget(_help, 2);

    connect(_field, &QLineEdit::textChanged, this, [this](const QString& text) { Q_EMIT valueEdited(_index, text); });
    watchTheme(this, [this](const AppTheme&) { restyle(); });
}

void NewRemoteOptionRow::setErrorText(const QString& text)
{
    _error->setText(text);
    _error->setVisible(!text.isEmpty());
}

void NewRemoteOptionRow::restyle()
{
    const AppTheme& t = currentTheme();
    _caption->setLook(t.onSurface, t.textTheme.bodyMedium, QFont::DemiBold);
    _error->setLook(t.error, t.textTheme.bodySmall);
    _help->setLook(t.onSurface, t.textTheme.bodyMedium);
    if (_arrow)
        _arrow->setIcon(materialIcon(MaterialIcon(kArrowDropDown), t.onSurface));
    showReveal();
}

void NewRemoteOptionRow::showReveal()
{
    if (!_reveal)
        return;
    const bool shown = _reveal->isChecked();
    const AppLocalizations& l = AppLocalizations::of();
    const QString text = shown ? l.hideSecretValue() : l.showSecretValue();
    _reveal->setToolTip(text);
    _reveal->setAccessibleName(text);
    _reveal->setIcon(
        materialIcon(shown ? MaterialIcon::visibilityOff : MaterialIcon::visibility, currentTheme().onSurface));
}
