#include "ui/view/mount_and_sync/number_setting_row.h"

#include "ui/util/icons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include <limits>

NumberSettingRow::NumberSettingRow(const QString& name, QWidget* parent) : SettingRow(name, parent)
{
    _field = new QLineEdit(this);
    _field->setObjectName(name);
    _field->setInputMethodHints(Qt::ImhDigitsOnly);
    _field->setFixedWidth(60);
    const auto arrow = [this](MaterialIcon glyph, const QString& objectName) {
        auto* b = new QToolButton(this);
        b->setObjectName(objectName);
        b->setIcon(materialIcon(glyph));
        b->setAutoRaise(true);
        return b;
    };
    _up = arrow(MaterialIcon::expandLess, name + QStringLiteral("Up"));
    _down = arrow(MaterialIcon::expandMore, name + QStringLiteral("Down"));
    controls()->addWidget(_field);
    controls()->addWidget(_up);
    controls()->addWidget(_down);

    connect(_field, &QLineEdit::textEdited, this, &NumberSettingRow::edited);
    connect(_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(_down, &QToolButton::clicked, this, [this] { step(-1); });
}

void NumberSettingRow::setValue(const QString& text)
{
    if (_field->text() != text)
        _field->setText(text);
}

QString NumberSettingRow::value() const
{
    return _field->text();
}

void NumberSettingRow::step(int delta)
{
    bool ok = false;
    const qint64 n = qint64(_field->text().toInt(&ok, 10)) + delta;
    if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return;
    _field->setText(QString::number(n));
    Q_EMIT edited(_field->text());
}
