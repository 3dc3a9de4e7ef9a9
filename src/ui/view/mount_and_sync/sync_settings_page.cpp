#include "ui/view/mount_and_sync/sync_settings_page.h"

#include "core/l10n/locale_notifier.h"
#include "ui/view/connection/body_scroll_area.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

SyncSettingsPage::SyncSettingsPage(SyncJobSettingsHolder& settings, const QString& name, QWidget* parent)
    : QWidget(parent), _settings(settings), _content(new QWidget)
{
    setObjectName(name);
    _column = new QVBoxLayout(_content);
    _column->setContentsMargins(10, 10, 20, 10);
    _column->setSpacing(10);
    _scroll = bodyScrollArea(_content, name + QStringLiteral("Scroll"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(_scroll);
}

void SyncSettingsPage::scrollToTop()
{
    _scroll->verticalScrollBar()->setValue(0);
}

void SyncSettingsPage::watch()
{
    connect(&_settings, &StateHolderBase::changed, this, [this] { refresh(); });
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, [this] { retranslate(); });
    retranslate();
    refresh();
}
