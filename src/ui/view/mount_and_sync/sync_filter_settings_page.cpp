#include "ui/view/mount_and_sync/sync_filter_settings_page.h"

#include "core/model/sync_job_document.h"

#include "core/l10n/app_localizations.h"
#include "ui/util/mnemonic.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/mount_and_sync/filter_tree_model.h"
#include "ui/view/mount_and_sync/filter_tree_view.h"
#include "ui/view/mount_and_sync/filtered_line_edit.h"
#include "ui/view/theme_notifier.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kLimitFieldWidth = 50;
constexpr int kTreeWidth = 400;
constexpr int kTreeHeight = 260;
constexpr int kNewRuleWidth = 320;
constexpr int kSampleIndent = 24;

void setTextIfOther(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

void setCheckedQuietly(QCheckBox* box, bool checked)
{
    const QSignalBlocker block(box);
    box->setChecked(checked);
}

} // namespace

SyncFilterSettingsPage::SyncFilterSettingsPage(SyncJobSettingsHolder& holder, QWidget* parent)
    : SyncSettingsPage(holder, QStringLiteral("filterSettingsPage"), parent)
{
    QWidget* content = this->content();
    QVBoxLayout* column = this->column();

    const auto limitRow = [&](const QString& name, QCheckBox*& box, QLineEdit* field) {
        auto* row = new QHBoxLayout;
        box = new QCheckBox(content);
        box->setObjectName(name + QStringLiteral("Enabled"));
        field->setParent(content);
        field->setObjectName(name);
        field->setFixedWidth(kLimitFieldWidth);
        row->addWidget(box);
        row->addWidget(field);
        column->addLayout(row);
        return row;
    };
    _maxSize = new QLineEdit;
    _maxSize->setInputMethodHints(Qt::ImhDigitsOnly);
    QHBoxLayout* sizeRow = limitRow(QStringLiteral("maxSize"), _maxSizeOn, _maxSize);
    _megabytes = new PlainLabel(QStringLiteral("MB"), content);
    sizeRow->addWidget(_megabytes);
    sizeRow->addStretch(1);
    // What rclone would refuse is said at the field, while the user types.
    const auto errorLabel = [&](const QString& name) {
        auto* label = new PlainLabel(QString(), content);
        label->setObjectName(name);
        label->setWordWrap(true);
        label->setContentsMargins(kSampleIndent, 0, 0, 0);
        label->setLook(Qt::red, 12);
        label->hide();
        column->addWidget(label);
        return label;
    };
    _maxSizeError = errorLabel(QStringLiteral("maxSizeError"));

    _maxAge = new QLineEdit;
    limitRow(QStringLiteral("maxAge"), _maxAgeOn, _maxAge)->addStretch(1);
    _ageSample = new PlainLabel(QString(), content);
    // Seven units with their names: longer than the page is wide in most languages.
    _ageSample->setWordWrap(true);
    _ageSample->setContentsMargins(kSampleIndent, 0, 0, 0);
    column->addWidget(_ageSample);
    _maxAgeError = errorLabel(QStringLiteral("maxAgeError"));

    _maxDepth = new FilteredLineEdit(&FilteredLineEdit::digitsOnly);
    _maxDepth->setInputMethodHints(Qt::ImhDigitsOnly);
    limitRow(QStringLiteral("maxDepth"), _maxDepthOn, _maxDepth)->addStretch(1);

    _specify = new PlainLabel(QString(), content);
    _specify->setWordWrap(true);
    column->addWidget(_specify);

    auto* frame = new QFrame(content);
    frame->setObjectName(QStringLiteral("filterTreeBox"));
    frame->setFixedSize(kTreeWidth, kTreeHeight);
    frame->setFrameShape(QFrame::Box);
    auto* frameBox = new QVBoxLayout(frame);
    frameBox->setContentsMargins(1, 1, 1, 1);
    _tree = new FilterTreeView(holder, frame);
    frameBox->addWidget(_tree);
    column->addWidget(frame);

    auto* addRow = new QHBoxLayout;
    _newRule = new QLineEdit(content);
    _newRule->setObjectName(QStringLiteral("newRule"));
    _newRule->setFixedWidth(kNewRuleWidth);
    _add = new CustomFilledButton(
        QString(), [this] { addRule(); }, content);
    _add->setObjectName(QStringLiteral("addRule"));
    addRow->addWidget(_newRule);
    addRow->addWidget(_add);
    addRow->addStretch(1);
    column->addLayout(addRow);
    column->addStretch(1);

    watchTheme(this, [this, frame](const AppTheme& t) {
        _ageSample->setLook(Qt::gray, t.textTheme.bodySmall);
        frame->setStyleSheet(QStringLiteral("QFrame#filterTreeBox { border: 1px solid grey; }"));
    });

    const auto limit = [this](QCheckBox* on, QLineEdit* field, bool SyncJobSettings::*enabled,
                              QString SyncJobSettings::*value) {
        connect(on, &QCheckBox::toggled, this, [this, enabled](bool checked) {
            editSyncJobSettings(settings(), [&](SyncJobSettings& s) { s.*enabled = checked; });
        });
        connect(field, &QLineEdit::textEdited, this, [this, value, field] {
            // The depth field has filtered its text by now; read what it shows.
            editSyncJobSettings(settings(), [&](SyncJobSettings& s) { s.*value = field->text(); });
        });
    };
    limit(_maxSizeOn, _maxSize, &SyncJobSettings::maxSizeEnabled, &SyncJobSettings::maxSize);
    limit(_maxAgeOn, _maxAge, &SyncJobSettings::maxAgeEnabled, &SyncJobSettings::maxAge);
    limit(_maxDepthOn, _maxDepth, &SyncJobSettings::maxDepthEnabled, &SyncJobSettings::maxDepth);

    watch();
}

QLineEdit* SyncFilterSettingsPage::maxDepthField() const
{
    return _maxDepth;
}

void SyncFilterSettingsPage::refresh()
{
    const SyncJobSettings& s = settings().value();
    setCheckedQuietly(_maxSizeOn, s.maxSizeEnabled);
    setCheckedQuietly(_maxAgeOn, s.maxAgeEnabled);
    setCheckedQuietly(_maxDepthOn, s.maxDepthEnabled);
    setTextIfOther(_maxSize, s.maxSize);
    setTextIfOther(_maxAge, s.maxAge);
    setTextIfOther(_maxDepth, s.maxDepth);
    const AppLocalizations& l = AppLocalizations::of();
    _maxSizeError->setText(l.invalidMaxSize());
    _maxSizeError->setVisible(maxSizeRefused(s));
    _maxAgeError->setText(l.invalidMaxAge());
    _maxAgeError->setVisible(maxAgeRefused(s));
}

bool SyncFilterSettingsPage::maxSizeRefused(const SyncJobSettings& s)
{
    return s.maxSizeEnabled && !s.maxSize.trimmed().isEmpty() && !SyncJobDocument::isValidMaxSize(s.maxSize);
}

bool SyncFilterSettingsPage::maxAgeRefused(const SyncJobSettings& s)
{
    return s.maxAgeEnabled && !s.maxAge.trimmed().isEmpty() && !SyncJobDocument::isValidMaxAge(s.maxAge);
}

void SyncFilterSettingsPage::retranslate()
{
    const AppLocalizations& l = AppLocalizations::of();
    _maxSizeOn->setText(asWritten(l.dontSyncFilesOver()));
    _maxAgeOn->setText(asWritten(l.dontSyncFilesOlderThanThis()));
    _ageSample->setText(l.maxAgeHint());
    _maxDepthOn->setText(asWritten(l.dontSyncFolderOverThisDepth()));
    _specify->setText(l.specifyWhichFilesOrFileTypesToExclude());
    _newRule->setPlaceholderText(l.fileNameOrFileExtension());
    _add->setText(l.add());
}

void SyncFilterSettingsPage::addRule()
{
    // The text as typed, no trimming: a pattern may mean its spaces. An empty field adds nothing (a
    // ticked empty pattern would reach rclone), and the field is emptied for the next rule, which would
    // otherwise be typed onto this one.
    const QString rule = _newRule->text();
    if (rule.isEmpty())
        return;
    editSyncJobSettings(settings(), [&](SyncJobSettings& s) { s.filterTree.addTickedRule(rule); });
    _newRule->clear();
    _tree->expandGroup(FilterTree::kOthers);
    const FilterTree& tree = settings().value().filterTree;
    const int others = tree.othersRow();
    _tree->scrollTo(_tree->filterModel()->indexOf({others, int(tree.roots()[others].children.size()) - 1}));
}
