#include "ui/view/settings/settings_dialog.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/draggable_dialog.h"
#include "ui/view/settings/settings_categories.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace {
QWidget* scrollingPage(SettingsCategories* categories)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setWidget(categories);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The thumb stays visible; the track is not drawn.
    scroll->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{background:transparent;width:8px;}"
        "QScrollBar::handle:vertical{background:rgba(128,128,128,160);border-radius:4px;min-height:30px;}"
        "QScrollBar::add-line,QScrollBar::sub-line{height:0;}"
        "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}"));
    scroll->viewport()->setAutoFillBackground(false);
    categories->setAutoFillBackground(false);
    return scroll;
}
} // namespace

SettingsDialog::SettingsDialog(QWidget* parent) : SettingsDialog(new SettingsCategories, parent) {}

SettingsDialog::SettingsDialog(SettingsCategories* categories, QWidget* parent)
    : CustomDialog(CustomDialog::titleRow(AppLocalizations::of().settings()),
                   new CustomContainerInDlg(scrollingPage(categories), 800, 650), {}, std::nullopt, parent),
      _categories(categories)
{
    setObjectName(QStringLiteral("settingsDialog"));
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, &SettingsDialog::retitle);
}

void SettingsDialog::retitle()
{
    // The title row holds the text as its first label.
    if (auto* label = title()->findChild<QLabel*>())
        label->setText(AppLocalizations::of().settings());
}

ModalDialog* SettingsDialog::show(QWidget* context)
{
    return DraggableDialog::show(context, new SettingsDialog, 800, 650);
}
