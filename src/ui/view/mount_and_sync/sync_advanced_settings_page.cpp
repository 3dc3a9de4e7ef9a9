#include "ui/view/mount_and_sync/sync_advanced_settings_page.h"

#include "core/l10n/app_localizations.h"
#include "ui/util/mnemonic.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/mount_and_sync/check_setting_row.h"
#include "ui/view/mount_and_sync/number_setting_row.h"
#include "ui/view/theme_notifier.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* heading(QWidget* parent)
{
    auto* label = new PlainLabel(QString(), parent);
    watchTheme(label, [label](const AppTheme& t) { label->setFont(t.font(t.textTheme.bodyLarge, QFont::Bold)); });
    return label;
}

} // namespace

SyncAdvancedSettingsPage::SyncAdvancedSettingsPage(SyncJobSettingsHolder& holder, QWidget* parent)
    : SyncSettingsPage(holder, QStringLiteral("advancedSettingsPage"), parent)
{
    QWidget* content = this->content();
    column()->setSpacing(12);

    _performance = heading(content);
    _transfers = new NumberSettingRow(QStringLiteral("transfers"), content);
    _multiThreadStreams = new NumberSettingRow(QStringLiteral("multiThreadStreams"), content);
    _checkers = new NumberSettingRow(QStringLiteral("numEqualityCheckers"), content);
    _safety = heading(content);
    _resync = new CheckSettingRow(QStringLiteral("resync"), content);
    _checkSum = new CheckSettingRow(QStringLiteral("checkSum"), content);
    _force = new CheckSettingRow(QStringLiteral("force"), content);
    _errorControl = heading(content);
    _retries = new NumberSettingRow(QStringLiteral("retries"), content);
    _restore = new QPushButton(content);
    _restore->setObjectName(QStringLiteral("restoreDefault"));
    _restore->setFlat(true);
    _restore->setCursor(Qt::PointingHandCursor);
    for (QWidget* w : std::initializer_list<QWidget*>{_performance, _transfers, _multiThreadStreams, _checkers, _safety,
                                                      _resync, _checkSum, _force, _errorControl, _retries})
        column()->addWidget(w);
    column()->addWidget(_restore, 0, Qt::AlignLeft);
    column()->addStretch(1);

    const auto number = [this](NumberSettingRow* row, QString SyncJobSettings::*field) {
        connect(row, &NumberSettingRow::edited, this, [this, field](const QString& text) {
            editSyncJobSettings(settings(), [&](SyncJobSettings& s) { s.*field = text; });
        });
    };
    number(_transfers, &SyncJobSettings::transfers);
    number(_multiThreadStreams, &SyncJobSettings::multiThreadStreams);
    number(_checkers, &SyncJobSettings::numEqualityCheckers);
    number(_retries, &SyncJobSettings::retries);
    const auto check = [this](CheckSettingRow* row, bool SyncJobSettings::*field) {
        connect(row, &CheckSettingRow::toggled, this, [this, field](bool on) {
            editSyncJobSettings(settings(), [&](SyncJobSettings& s) { s.*field = on; });
        });
    };
    check(_resync, &SyncJobSettings::resync);
    check(_checkSum, &SyncJobSettings::checkSum);
    check(_force, &SyncJobSettings::force);
    connect(_restore, &QPushButton::clicked, this,
            [this] { editSyncJobSettings(settings(), [](SyncJobSettings& s) { s.restoreAdvancedDefaults(); }); });

    watchTheme(_restore, [this](const AppTheme& t) {
        QPalette p = _restore->palette();
        p.setColor(QPalette::ButtonText, t.primary);
        _restore->setPalette(p);
        _restore->setFont(t.font(t.textTheme.bodyMedium, QFont::Medium));
    });

    watch();
}

void SyncAdvancedSettingsPage::refresh()
{
    const SyncJobSettings& s = settings().value();
    _transfers->setValue(s.transfers);
    _multiThreadStreams->setValue(s.multiThreadStreams);
    _checkers->setValue(s.numEqualityCheckers);
    _retries->setValue(s.retries);
    _resync->setChecked(s.resync);
    _checkSum->setChecked(s.checkSum);
    _force->setChecked(s.force);
    _resync->setVisible(s.isBidirectional());
    _force->setVisible(s.isBidirectional());
}

void SyncAdvancedSettingsPage::retranslate()
{
    const AppLocalizations& l = AppLocalizations::of();
    _performance->setText(l.labelColon(l.performance()));
    _safety->setText(l.labelColon(l.safetyAndIntegrity()));
    _errorControl->setText(l.labelColon(l.errorControl()));
    _transfers->setTexts(l.advancedSettings1Title(), l.advancedSettings1Subtitle());
    _multiThreadStreams->setTexts(l.advancedSettings2Title(), l.advancedSettings2Subtitle());
    _checkers->setTexts(l.advancedSettings3Title(), l.advancedSettings3Subtitle());
    _retries->setTexts(l.advancedSettings4Title(), l.advancedSettings4Subtitle());
    _resync->setTexts(l.resyncToVerifyPathsAreValid(), l.resyncSubTitle());
    _checkSum->setTexts(l.enableChecksumToCompareFiles(), l.checkForFileChangesWithSizeAndChecksumIfAvailable());
    _force->setTexts(l.forceSync(), l.forceSyncSubTitle());
    _restore->setText(asWritten(l.restoreDefault()));
}
