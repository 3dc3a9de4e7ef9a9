#include "ui/view/components/step_indicator.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/theme_notifier.h"

#include <QMouseEvent>
#include <QVBoxLayout>

StepIndicator::StepIndicator(int step, const QString& label, bool current, bool visited, std::function<void()> onTap,
                             QWidget* parent)
    : QWidget(parent), _step(step), _current(current), _visited(visited), _onTap(std::move(onTap)),
      _stepLabel(new PlainLabel), _label(new PlainLabel(label))
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    box->addWidget(_stepLabel, 0, Qt::AlignLeft);
    box->addWidget(_label, 0, Qt::AlignLeft);
    setCursor(Qt::PointingHandCursor);
    watchTheme(this, [this](const AppTheme&) { restyle(); });
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, &StepIndicator::restyle);
}

void StepIndicator::setState(bool current, bool visited)
{
    _current = current;
    _visited = visited;
    restyle();
}

void StepIndicator::restyle()
{
    const AppTheme& t = currentTheme();
    _stepLabel->setText(AppLocalizations::of().step() + QLatin1Char(' ') + QString::number(_step));
    _stepLabel->setLook(t.onSecondary, t.textTheme.bodyMedium);
    if (_current)
        _label->setLook(t.onSecondary, 15, QFont::Bold);
    else if (_visited)
        _label->setLook(t.primary, 14);
    else
        _label->setLook(t.onSecondary, 14);
}

void StepIndicator::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void StepIndicator::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (_onTap)
        _onTap();
    Q_EMIT tapped();
}
