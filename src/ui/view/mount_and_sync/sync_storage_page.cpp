#include "ui/view/mount_and_sync/sync_storage_page.h"

#include "core/controller/jobs/job_group_registry.h"
#include "core/l10n/app_localizations.h"
#include "core/paths/rclone_path.h"
#include "ui/util/icons.h"
#include "ui/util/mnemonic.h"
#include "ui/view/components/custom_icon_text_button.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/mount_and_sync/job_name_field.h"
#include "ui/view/mount_and_sync/remote_icon_label.h"
#include "ui/view/theme_notifier.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kLabelWidth = 100;
constexpr int kIconSize = 20;

QColor bodyText()
{
    return currentTheme().bodyPalette().color(QPalette::WindowText);
}

// The path on one line, cut with an ellipsis to the room it gets.
class ElidedLabel : public PlainLabel {
public:
    explicit ElidedLabel(const QString& text) : PlainLabel(text), _full(text)
    {
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(text);
    }
    QString fullText() const { return _full; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        PlainLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(_full, Qt::ElideRight, width()));
    }

private:
    QString _full;
};

} // namespace

SyncStoragePage::SyncStoragePage(SyncJobSettingsHolder& settings, bool withName, FolderPicker pickFolder,
                                 QWidget* parent)
    : SyncSettingsPage(settings, QStringLiteral("syncStoragePage"), parent), _withName(withName),
      _pickFolder(std::move(pickFolder))
{
    const QColor text = bodyText();
    const auto& tt = currentTheme().textTheme;
    if (_withName) {
        auto* nameRow = new QHBoxLayout;
        _nameLabel = new PlainLabel;
        _nameLabel->setLook(text, tt.bodyMedium, QFont::Bold);
        _name = new JobNameField;
        _name->setObjectName(QStringLiteral("jobNameField"));
        connect(_name, &FilteredLineEdit::textFiltered, this, [this](const QString& name) {
            editSyncJobSettings(this->settings(), [&](SyncJobSettings& s) { s.jobName = name; });
        });
        nameRow->addWidget(_nameLabel);
        nameRow->addWidget(_name, 1);
        column()->addLayout(nameRow);
        _nameNote = new PlainLabel;
        _nameNote->setObjectName(QStringLiteral("allowedCharactersNote"));
        _nameNote->setLook(Qt::gray, tt.bodySmall);
        column()->addWidget(_nameNote);
    }

    _rows = new QWidget;
    _rowColumn = new QVBoxLayout(_rows);
    _rowColumn->setContentsMargins(0, 0, 0, 0);
    _rowColumn->setSpacing(8);
    column()->addWidget(_rows);

    _addDestination = new QPushButton(materialIcon(MaterialIcon::add), QString());
    _addDestination->setObjectName(QStringLiteral("addDestinationButton"));
    _addDestination->setCursor(Qt::PointingHandCursor);
    connect(_addDestination, &QPushButton::clicked, this, [this] {
        if (!_pickFolder)
            return;
        QPointer<SyncStoragePage> self(this);
        _pickFolder(QString(), QString(), [self](const QString& remote, const QString& path) {
            if (!self || remote.isEmpty())
                return;
            editSyncJobSettings(self->settings(), [&](SyncJobSettings& s) {
                s.extraDestinations.append({remote, locationPath(remote, path), std::nullopt});
            });
        });
    });
    _addDestination->setEnabled(static_cast<bool>(_pickFolder));
    column()->addWidget(_addDestination, 0, Qt::AlignLeft);

    _directionLabel = new PlainLabel;
    _directionLabel->setLook(text, tt.bodyMedium, QFont::Bold);
    column()->addWidget(_directionLabel);
    _oneWay = new QRadioButton;
    _oneWay->setObjectName(QStringLiteral("oneWayButton"));
    _bidirectional = new QRadioButton;
    _bidirectional->setObjectName(QStringLiteral("bidirectionalButton"));
    auto* group = new QButtonGroup(this);
    group->addButton(_oneWay, static_cast<int>(SyncDirection::oneWay));
    group->addButton(_bidirectional, static_cast<int>(SyncDirection::bidirectional));
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        editSyncJobSettings(this->settings(),
                            [&](SyncJobSettings& s) { s.syncDirection = static_cast<SyncDirection>(id); });
    });
    column()->addWidget(_oneWay);
    column()->addWidget(_bidirectional);

    _createEmptyDir = new QCheckBox;
    _createEmptyDir->setObjectName(QStringLiteral("createEmptyDirBox"));
    connect(_createEmptyDir, &QCheckBox::clicked, this, [this](bool on) {
        editSyncJobSettings(this->settings(), [&](SyncJobSettings& s) { s.createEmptyDir = on; });
    });
    column()->addWidget(_createEmptyDir);

    _notice = new PlainLabel;
    _notice->setObjectName(QStringLiteral("syncNotice"));
    _notice->setWordWrap(true);
    _notice->setLook(Qt::red, tt.bodySmall);
    column()->addWidget(_notice);
    // A saved resync runs on every run of the job; the user hears of it here, not only on step 2.
    _resyncNote = new PlainLabel;
    _resyncNote->setObjectName(QStringLiteral("resyncEveryRunNote"));
    _resyncNote->setWordWrap(true);
    _resyncNote->setLook(Qt::red, tt.bodySmall, QFont::Bold);
    column()->addWidget(_resyncNote);
    column()->addStretch(1);

    watch();
}

void SyncStoragePage::retranslate()
{
    const AppLocalizations& l = AppLocalizations::of();
    if (_withName) {
        _nameLabel->setText(l.requiredFieldLabel(l.jobName()));
        _name->setPlaceholderText(l.allowedCharacters());
        _nameNote->setText(l.allowedCharacters());
    }
    _addDestination->setText(asWritten(l.addDestination()));
    _directionLabel->setText(l.labelColon(l.syncDirection()));
    _oneWay->setText(asWritten(l.modifyingDestinationOnly()));
    _bidirectional->setText(asWritten(l.bidirection()));
    _createEmptyDir->setText(asWritten(l.createEmptyDir()));
    refresh();
}

void SyncStoragePage::refresh()
{
    const SyncJobSettings& s = settings().value();
    const AppLocalizations& l = AppLocalizations::of();
    if (_withName && _name->text() != s.jobName)
        _name->setText(s.jobName);

    // The rows are made anew: a Remove button may be the caller, so the old ones go later.
    _selects.clear();
    _removes.clear();
    while (QLayoutItem* item = _rowColumn->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    _rowColumn->addWidget(buildSyncRow(l.source(), s.sourceRemote, s.sourcePath, Row::source));
    _rowColumn->addWidget(buildSyncRow(l.destination(), s.targetRemote, s.targetPath, Row::destination));
    for (const ExtraDestination& d : s.extraDestinations)
        _rowColumn->addWidget(buildSyncRow(QString(), d.remote, d.path, Row::extra));

    _addDestination->setEnabled(_pickFolder && !s.isBidirectional());
    _oneWay->setChecked(!s.isBidirectional());
    _bidirectional->setChecked(s.isBidirectional());
    _bidirectional->setEnabled(s.extraDestinations.isEmpty());
    _createEmptyDir->setChecked(s.createEmptyDir);
    _notice->setText(s.isBidirectional() ? l.noticeBisync() : l.noticeSync());
    _resyncNote->setText(l.resyncEveryRunNote());
    _resyncNote->setVisible(s.isBidirectional() && s.resync);
}

QWidget* SyncStoragePage::buildSyncRow(const QString& label, const QString& remote, const QString& path, Row row)
{
    const AppLocalizations& l = AppLocalizations::of();
    const QColor text = bodyText();
    const auto& tt = currentTheme().textTheme;
    auto* w = new QWidget;
    w->setObjectName(row == Row::source        ? QStringLiteral("sourceRow")
                     : row == Row::destination ? QStringLiteral("destinationRow")
                                               : QStringLiteral("extraDestinationRow"));
    w->setProperty("remote", remote);
    w->setProperty("path", path);
    auto* box = new QHBoxLayout(w);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(6);
    if (row != Row::extra) {
        auto* caption = new PlainLabel(AppLocalizations::of().labelColon(label));
        caption->setFixedWidth(kLabelWidth);
        caption->setLook(text, tt.bodyMedium, QFont::Bold);
        box->addWidget(caption);
    }
    box->addWidget(remoteIconLabel(remote, kIconSize));
    // A local folder reads as the jobs table writes it ("/srv"), with no colon after its root ("/:/srv").
    const bool local = isLocalFs(remote);
    auto* name = new PlainLabel(remote + QLatin1Char(':'));
    name->setObjectName(QStringLiteral("remoteName"));
    name->setLook(text, tt.bodyMedium);
    name->setVisible(!local);
    box->addWidget(name);
    auto* pathLabel = new ElidedLabel(local ? JobGroupRegistry::remotePathText(remote, path) : path);
    pathLabel->setObjectName(QStringLiteral("pathLabel"));
    pathLabel->setLook(text, tt.bodyMedium);
    box->addWidget(pathLabel, 1);

    QPointer<SyncStoragePage> self(this);
    auto* select = new CustomIconTextButton(materialIcon(MaterialIcon::folder), l.select(), [self, row, remote, path] {
        if (!self || !self->_pickFolder)
            return;
        self->_pickFolder(remote, path, [self, row, remote, path](const QString& r, const QString& p) {
            if (self)
                self->applyChosen(row, remote, path, r, p);
        });
    });
    select->setObjectName(QStringLiteral("selectButton"));
    select->setEnabled(static_cast<bool>(_pickFolder));
    _selects.append(select);
    box->addWidget(select);
    if (row == Row::extra) {
        auto* remove = new CustomIconTextButton(materialIcon(MaterialIcon::remove), l.remove(), [self, remote, path] {
            if (!self)
                return;
            editSyncJobSettings(self->settings(), [&](SyncJobSettings& s) {
                for (qsizetype i = 0; i < s.extraDestinations.size(); ++i) {
                    if (s.extraDestinations.at(i).remote == remote && s.extraDestinations.at(i).path == path) {
                        s.extraDestinations.removeAt(i);
                        break;
                    }
                }
            });
        });
        remove->setObjectName(QStringLiteral("removeButton"));
        _removes.append(remove);
        box->addWidget(remove);
    }
    return w;
}

void SyncStoragePage::applyChosen(Row row, const QString& shownRemote, const QString& shownPath, const QString& remote,
                                  const QString& path)
{
    // As the picker lists it: a slash in front of a remote's path would turn a folder relative to the
    // remote's root into one at the top of its disk.
    const QString chosenPath = locationPath(remote, path);
    editSyncJobSettings(settings(), [&](SyncJobSettings& s) {
        switch (row) {
        case Row::source:
            s.sourceRemote = remote;
            s.sourcePath = chosenPath;
            break;
        case Row::destination:
            s.targetRemote = remote;
            s.targetPath = chosenPath;
            break;
        case Row::extra:
            for (ExtraDestination& d : s.extraDestinations) {
                if (d.remote == shownRemote && d.path == shownPath) {
                    d.remote = remote;
                    d.path = chosenPath; // the jobId stays: the row keeps its history
                    break;
                }
            }
            break;
        }
    });
}
