#include "ui/view/settings/categories/settings_interface.h"

#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"
#include "ui/util/mnemonic.h"
#include "ui/view/app_theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

const QList<ThemeColorOption>& themeColorOptions()
{
    static const QList<ThemeColorOption> options = {
        {QStringLiteral("Cyan"), 0xFF00BCD4},   {QStringLiteral("Blue"), 0xFF2196F3},
        {QStringLiteral("Green"), 0xFF4CAF50},  {QStringLiteral("Yellow"), 0xFFFFEB3B},
        {QStringLiteral("Red"), 0xFFF44336},    {QStringLiteral("Purple"), 0xFF9C27B0},
        {QStringLiteral("Orange"), 0xFFFF9800},
    };
    return options;
}

namespace {
QIcon swatch(QRgb color)
{
    QPixmap pm(24, 24);
    pm.fill(QColor::fromRgba(color));
    return QIcon(pm);
}
} // namespace

Interface::Interface(QWidget* parent) : SettingsSection(parent)
{
    auto& c = SettingsController::instance();
    _dark = new QCheckBox(this);
    connect(_dark, &QCheckBox::clicked, this,
            [&c](bool on) { c.updateThemeMode(on ? ThemeMode::dark : ThemeMode::light); });
    rows()->addWidget(_dark);

    auto* colorRow = new QHBoxLayout;
    _colorLabel = new QLabel(this);
    _color = new QComboBox(this);
    _color->setIconSize(QSize(24, 24));
    for (const auto& option : themeColorOptions()) {
        _color->addItem(swatch(option.color), option.label);
    }
    connect(_color, &QComboBox::activated, this, [this, &c](int) {
        const QString label = _color->currentText();
        for (const auto& option : themeColorOptions()) {
            if (option.label == label)
                c.updateThemeColor(option.color);
        }
    });
    colorRow->addWidget(_colorLabel);
    colorRow->addWidget(_color);
    colorRow->addStretch(1);
    rows()->addLayout(colorRow);

    _confirm = new QCheckBox(this);
    connect(_confirm, &QCheckBox::clicked, this, [&c](bool on) { c.updateConfirmDragAndDrop(on); });
    rows()->addWidget(_confirm);

    auto* jobsRow = new QHBoxLayout;
    _jobsLabel = new QLabel(this);
    _download = new QCheckBox(this);
    _upload = new QCheckBox(this);
    _sync = new QCheckBox(this);
    connect(_download, &QCheckBox::clicked, this, [&c](bool on) { c.updateShowDownloadJobs(on); });
    connect(_upload, &QCheckBox::clicked, this, [&c](bool on) { c.updateShowUploadJobs(on); });
    connect(_sync, &QCheckBox::clicked, this, [&c](bool on) { c.updateShowSyncJobs(on); });
    jobsRow->addWidget(_jobsLabel);
    jobsRow->addWidget(_download);
    jobsRow->addWidget(_upload);
    jobsRow->addWidget(_sync);
    jobsRow->addStretch(1);
    rows()->addLayout(jobsRow);

    _stateLog = new QCheckBox(this);
    connect(_stateLog, &QCheckBox::clicked, this, [&c](bool on) { c.updateShowJobStateLog(on); });
    rows()->addWidget(_stateLog);
    watch();
}

void Interface::colourLabels()
{
    // Each label is written in its colour, in the shade of it that reads on the list's light field and on
    // its open list: "Yellow" in plain yellow would all but vanish there.
    const QPalette& p = _color->palette();
    for (int i = 0; i < _color->count() && i < themeColorOptions().size(); ++i) {
        QColor ink = QColor::fromRgba(themeColorOptions()[i].color);
        // Twice: a shade taken for one field may fall just short on the other.
        for (int pass = 0; pass < 2; ++pass) {
            for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button})
                ink = readableOn(ink, p.color(role));
        }
        _color->setItemData(i, ink, Qt::ForegroundRole);
    }
}

void Interface::changeEvent(QEvent* event)
{
    SettingsSection::changeEvent(event);
    // The dialog's palette reaches the list after it was filled, and again with every theme.
    if (event->type() == QEvent::PaletteChange)
        colourLabels();
}

void Interface::refresh()
{
    colourLabels();
    const auto& l10n = AppLocalizations::of();
    const SettingsState& s = SettingsController::instance().value();
    setTitle(l10n.interface_());
    _dark->setText(asWritten(l10n.darkMode()));
    _colorLabel->setText(l10n.themeColor());
    _confirm->setText(asWritten(l10n.settingsConfirmDragAndDrop()));
    _jobsLabel->setText(l10n.jobsViewItems());
    _download->setText(asWritten(l10n.download()));
    _upload->setText(asWritten(l10n.upload()));
    _sync->setText(asWritten(l10n.sync()));
    _stateLog->setText(asWritten(l10n.showJobStateLog()));

    _dark->setChecked(s.themeMode == ThemeMode::dark);
    int index = 1; // "Blue" when the stored colour is none of the seven
    for (int i = 0; i < themeColorOptions().size(); ++i) {
        if (themeColorOptions()[i].color == s.themeColor)
            index = i;
    }
    {
        const QSignalBlocker block(_color);
        _color->setCurrentIndex(index);
    }
    _confirm->setChecked(s.confirmDragAndDrop);
    _download->setChecked(s.showDownloadJobs);
    _upload->setChecked(s.showUploadJobs);
    _sync->setChecked(s.showSyncJobs);
    _stateLog->setChecked(s.showJobStateLog);
}
