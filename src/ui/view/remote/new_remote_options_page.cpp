#include "ui/view/remote/new_remote_options_page.h"

#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "ui/util/mnemonic.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/connection/body_scroll_area.h"
#include "ui/view/remote/new_remote_choice_sheet.h"
#include "ui/view/remote/new_remote_dialog_state.h"
#include "ui/view/remote/new_remote_option_row.h"
#include "ui/view/theme_notifier.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

NewRemoteOptionsPage::NewRemoteOptionsPage(NewRemoteDialogState& state, QWidget* parent)
    : QWidget(parent), _state(state), _scroll(bodyScrollArea(new QWidget, QStringLiteral("optionsScroll"))),
      _advanced(new QPushButton(this))
{
    setObjectName(QStringLiteral("optionsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(_scroll, 1);
    _advanced->setObjectName(QStringLiteral("advancedToggle"));
    _advanced->setFlat(true);
    _advanced->setCursor(Qt::PointingHandCursor);
    column->addWidget(_advanced, 0, Qt::AlignLeft);
    connect(_advanced, &QPushButton::clicked, this, [this] {
        _state.setShowAdvanced(!_state.showAdvanced());
        refresh(false);
    });
    watchTheme(this, [this](const AppTheme& t) {
        QPalette p = _advanced->palette();
        p.setColor(QPalette::ButtonText, t.primary.darker(t.isDark() ? 160 : 110));
        _advanced->setPalette(p);
        _advanced->setFont(t.font(t.textTheme.bodyMedium, QFont::DemiBold));
    });
    rebuild();
}

NewRemoteOptionRow* NewRemoteOptionsPage::row(const QString& optionName) const
{
    const auto& options = _state.workingProvider().options;
    for (NewRemoteOptionRow* r : _rows) {
        if (options.at(r->index()).name == optionName)
            return r;
    }
    return nullptr;
}

void NewRemoteOptionsPage::rebuild()
{
    _rows.clear();
    _checked = false;
    // A new body replaces the old one at once; the old rows go with it.
    _body = new QWidget;
    _body->setObjectName(QStringLiteral("optionsList"));
    _rowsBox = new QVBoxLayout(_body);
    _rowsBox->setContentsMargins(0, 0, 12, 0);
    _rowsBox->setSpacing(4);
    const auto& options = _state.workingProvider().options;
    for (int i = 0; i < options.size(); ++i) {
        auto* r = new NewRemoteOptionRow(options.at(i), i, _body);
        _rowsBox->addWidget(r);
        _rows.append(r);
        connect(r, &NewRemoteOptionRow::valueEdited, this, &NewRemoteOptionsPage::onValueEdited);
        connect(r, &NewRemoteOptionRow::arrowPressed, this, [this](int index) { offerChoices(index); });
    }
    _rowsBox->addStretch(1);
    delete _scroll->takeWidget();
    _scroll->setWidget(_body);
    _body->setAutoFillBackground(false);
    refresh(false);
}

void NewRemoteOptionsPage::onValueEdited(int index, const QString& value)
{
    // A new provider value changes at once which rows apply: refresh() shows and hides them.
    _state.setOptionValue(index, value);
    _checked = true;
    refresh(true);
    Q_EMIT valuesChanged();
}

void NewRemoteOptionsPage::refresh(bool check)
{
    const AppLocalizations& l = AppLocalizations::of();
    const auto& options = _state.workingProvider().options;
    const QString requiredText = _checked ? l.thisFieldIsRequired() : kRequiredBeforeCheck;
    for (NewRemoteOptionRow* r : std::as_const(_rows)) {
        const Option& o = options.at(r->index());
        const bool shown = _state.isOptionShown(o);
        r->setVisible(shown);
        const bool missing = shown && o.required && o.valueText.isEmpty();
        r->setErrorText(missing ? requiredText : QString());
        if (missing && check)
            appLogDebug(o.name + QStringLiteral(" required true"));
    }
    _advanced->setText(asWritten(_state.showAdvanced() ? l.hideAdvancedOptions() : l.showAdvancedOptions()));
}

void NewRemoteOptionsPage::offerChoices(int index)
{
    const Option option = _state.workingProvider().options.value(index);
    QList<NewRemoteChoiceSheet::Choice> choices;
    std::optional<NewRemoteChoiceSheet::Heading> heading;
    if (const QList<Example> examples = _state.shownExamples(option); !examples.isEmpty()) {
        for (const Example& e : examples)
            choices.append({e.value, e.help});
    } else if (option.type == QLatin1String("bool")) {
        choices = {{QStringLiteral("true"), QString()}, {QStringLiteral("false"), QString()}};
        heading = NewRemoteChoiceSheet::Heading{option.name, option.help};
    } else {
        return;
    }
    ModalDialog* sheet = NewRemoteChoiceSheet::open(this, choices, heading);
    if (!sheet)
        return;
    connect(sheet, &ModalDialog::finished, this, [this, index, name = option.name](const QVariant& picked) {
        // The sheet covers the wizard, so the option is still that of the back end it was opened for.
        if (!picked.isValid() || index >= _rows.size() || _state.workingProvider().options.value(index).name != name)
            return;
        QLineEdit* field = _rows.at(index)->field();
        if (field->text() == picked.toString())
            onValueEdited(index, field->text()); // no change of text, but the form is checked all the same
        else
            field->setText(picked.toString()); // as if typed: checks the form and reports
    });
}
