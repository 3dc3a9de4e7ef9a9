#include "ui/view/settings/location_row.h"

#include "ui/util/file_picker.h"
#include "ui/util/mnemonic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
bool g_pickerOpen = false;
constexpr int kLabelGap = 12;
} // namespace

bool LocationRow::pickerOpen()
{
    return g_pickerOpen;
}

LocationRow::LocationRow(std::optional<bool> isDirectory, std::function<void(const QString&)> onChanged,
                         QWidget* parent)
    : QWidget(parent), _isDirectory(isDirectory), _onChanged(std::move(onChanged))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _label = new QLabel(this);
    _label->setTextFormat(Qt::PlainText);
    // A label longer than its share breaks onto a second line instead of widening its column: the field
    // keeps its place in line with the other rows' and shows the start of its path. The gap keeps the
    // text off the field's border.
    _label->setWordWrap(true);
    _label->setContentsMargins(0, 0, kLabelGap, 0);
    QSizePolicy labelPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    labelPolicy.setHeightForWidth(true);
    _label->setSizePolicy(labelPolicy);
    _field = new QLineEdit(this);
    row->addWidget(_label, 2);
    row->addWidget(_field, 3);
    row->addSpacing(10);
    if (_isDirectory) {
        _browse = new QPushButton(this);
        connect(_browse, &QPushButton::clicked, this, &LocationRow::browse);
        row->addWidget(_browse, 1);
    } else {
        row->addStretch(1);
    }
    connect(_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (_onChanged)
            _onChanged(text);
    });
}

void LocationRow::setLabel(const QString& text)
{
    _label->setText(text);
}

void LocationRow::setBrowseText(const QString& text)
{
    if (_browse)
        _browse->setText(asWritten(text));
}

void LocationRow::setValue(const QString& value)
{
    if (_field->text() != value)
        _field->setText(value);
}

void LocationRow::setRowEnabled(bool enabled)
{
    _enabled = enabled;
    _field->setEnabled(enabled);
    if (_browse)
        _browse->setEnabled(enabled);
}

void LocationRow::browse()
{
    if (g_pickerOpen || !_enabled || !_isDirectory)
        return;
    g_pickerOpen = true;
    QPointer<LocationRow> self(this);
    QString chosen;
    if (*_isDirectory) {
        chosen = FilePicker::pickFolder(window(), _label->text(), _field->text());
    } else {
        const QStringList files = FilePicker::pickFiles(window(), _label->text());
        if (!files.isEmpty())
            chosen = files.first();
    }
    g_pickerOpen = false;
    if (!self || chosen.isEmpty())
        return;
    chosen.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (_onChanged)
        _onChanged(chosen);
    setValue(chosen);
}
