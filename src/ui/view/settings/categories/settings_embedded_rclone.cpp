#include "ui/view/settings/categories/settings_embedded_rclone.h"

#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"
#include "ui/util/icons.h"
#include "ui/util/mnemonic.h"
#include "ui/view/settings/location_row.h"
#include "ui/view/settings/settings_categories.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QPointer<EmbeddedRclone> g_current;

// The info mark beside a label, in the colour of the label's text whenever that changes (a theme
// switch, a restore of the settings), never in a colour taken once when the dialog was made.
class InfoMark : public QLabel {
public:
    explicit InfoMark(QWidget* parent) : QLabel(parent) { paintMark(); }

protected:
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            paintMark();
    }

private:
    void paintMark()
    {
        setPixmap(materialPixmap(MaterialIcon::info, 18, palette().color(QPalette::WindowText), devicePixelRatioF()));
    }
};
} // namespace

EmbeddedRclone* EmbeddedRclone::current()
{
    return g_current;
}

EmbeddedRclone::EmbeddedRclone(QWidget* parent) : SettingsSection(parent)
{
    g_current = this;
    auto& c = SettingsController::instance();
    _stopWithApp = new QCheckBox(this);
    connect(_stopWithApp, &QCheckBox::clicked, this, [this, &c](bool on) {
        c.updateKillRcloneWithApp(on);
        // The rclone that runs now was started to end with the program; only a new one can outlive it.
        if (!on && EmbeddedRcloneManager::instance().endsWithProgram())
            offerRestartToKeepRclone(this);
    });
    rows()->addWidget(_stopWithApp);
    _logEnabled = new QCheckBox(this);
    connect(_logEnabled, &QCheckBox::clicked, this, [&c](bool on) { c.updateRcloneLogEnabled(on); });
    rows()->addWidget(_logEnabled);

    _logFolder = new LocationRow(
        true, [&c](const QString& v) { c.updateRcloneLogFolder(v); }, this);
    _logFile = new LocationRow(
        std::nullopt, [&c](const QString& v) { c.updateRcloneLogFileName(v); }, this);
    rows()->addWidget(_logFolder);
    rows()->addWidget(_logFile);

    auto* levelRow = new QHBoxLayout;
    _levelLabel = new QLabel(this);
    _logLevel = new QComboBox(this);
    for (const auto& [level, name] : rcloneLogLevelNames())
        _logLevel->addItem(rcloneLogLevelTitle(level));
    connect(_logLevel, &QComboBox::activated, this, [this, &c](int) {
        for (const auto& [level, name] : rcloneLogLevelNames()) {
            if (rcloneLogLevelTitle(level) == _logLevel->currentText()) {
                c.updateRcloneLogLevel(level);
                break;
            }
        }
    });
    levelRow->addWidget(_levelLabel, 2);
    levelRow->addWidget(_logLevel, 3);
    levelRow->addStretch(1);
    rows()->addLayout(levelRow);

    auto* flagsRow = new QHBoxLayout;
    _flagsLabel = new QLabel(this);
    _flagsInfo = new InfoMark(this);
    _flagsInfo->setObjectName(QStringLiteral("globalFlagsInfo"));
    _flags = new QLineEdit(this);
    _restart = new QPushButton(this);
    connect(_flags, &QLineEdit::textEdited, this, [this](const QString& text) {
        _pendingFlags = text;
        if (_flagsDebounceTimer)
            _flagsDebounceTimer->stop();
        else {
            _flagsDebounceTimer = new QTimer(this);
            _flagsDebounceTimer->setSingleShot(true);
            connect(_flagsDebounceTimer, &QTimer::timeout, this,
                    [this] { SettingsController::instance().updateRcloneGlobalFlags(_pendingFlags); });
        }
        _flagsDebounceTimer->start(flagsDebounce);
    });
    connect(_restart, &QPushButton::clicked, this, [this] { confirmRestartDialog(this); });
    auto* labelBox = new QHBoxLayout;
    labelBox->addWidget(_flagsLabel);
    labelBox->addWidget(_flagsInfo);
    labelBox->addStretch(1);
    flagsRow->addLayout(labelBox, 2);
    flagsRow->addWidget(_flags, 3);
    flagsRow->addSpacing(10);
    flagsRow->addWidget(_restart, 1);
    rows()->addLayout(flagsRow);
    watch();
}

EmbeddedRclone::~EmbeddedRclone()
{
    flushGlobalFlags();
}

void EmbeddedRclone::flushGlobalFlags()
{
    if (_flagsDebounceTimer && _flagsDebounceTimer->isActive()) {
        _flagsDebounceTimer->stop();
        SettingsController::instance().updateRcloneGlobalFlags(_pendingFlags);
    }
}

void EmbeddedRclone::refresh()
{
    const auto& l10n = AppLocalizations::of();
    const SettingsState& s = SettingsController::instance().value();
    setTitle(l10n.embeddedRclone());
    _stopWithApp->setText(asWritten(l10n.stopRcloneWithApp()));
    _logEnabled->setText(asWritten(l10n.embeddedRcloneLogEnabled()));
    _logFolder->setLabel(l10n.rcloneLogFolder());
    _logFolder->setBrowseText(l10n.browse());
    _logFile->setLabel(l10n.logFileName());
    _levelLabel->setText(l10n.embeddedRcloneLogLevel());
    _flagsLabel->setText(l10n.globalFlag());
    _flagsInfo->setToolTip(
        l10n.globalFlagDescription() + QLatin1Char('\n') +
        l10n.labelValue(l10n.example(),
                        QStringLiteral("--no-check-certificate;--ftp-no-check-certificate;--s3-directory-markers")));
    _restart->setText(asWritten(l10n.restartRclone()));

    _stopWithApp->setChecked(s.killRcloneWithApp);
    _logEnabled->setChecked(s.rcloneLogEnabled);
    _logFolder->setValue(s.rcloneLogFolder);
    _logFile->setValue(s.rcloneLogFileName);
    _logFolder->setRowEnabled(s.rcloneLogEnabled);
    _logFile->setRowEnabled(s.rcloneLogEnabled);
    {
        const QSignalBlocker block(_logLevel);
        _logLevel->setCurrentText(rcloneLogLevelTitle(s.rcloneLogLevel));
    }
    _logLevel->setEnabled(s.rcloneLogEnabled);
    // An edit still waiting for its debounce is what the user sees; don't overwrite it.
    if (!(_flagsDebounceTimer && _flagsDebounceTimer->isActive()) && _flags->text() != s.rcloneGlobalFlags)
        _flags->setText(s.rcloneGlobalFlags);
}
