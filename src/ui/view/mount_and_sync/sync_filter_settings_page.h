#pragma once

#include "ui/view/mount_and_sync/sync_settings_page.h"

class CustomFilledButton;
class FilteredLineEdit;
class FilterTreeView;
class PlainLabel;
class QCheckBox;
class QLineEdit;

// Step 3 of the job editor: the size, age and depth limits, each with its switch (the fields stay
// editable while it is off), and the exclusion tree with the field and button that add a user rule to
// "Others". Everything it shows and edits lives in the editor's settings, except the new rule's text
// and the tree's expansion.
class SyncFilterSettingsPage : public SyncSettingsPage {
    Q_OBJECT
public:
    explicit SyncFilterSettingsPage(SyncJobSettingsHolder& settings, QWidget* parent = nullptr);

    QCheckBox* maxSizeSwitch() const { return _maxSizeOn; }
    QLineEdit* maxSizeField() const { return _maxSize; }
    QCheckBox* maxAgeSwitch() const { return _maxAgeOn; }
    QLineEdit* maxAgeField() const { return _maxAge; }
    PlainLabel* maxSizeError() const { return _maxSizeError; }
    PlainLabel* maxAgeError() const { return _maxAgeError; }
    // A switched-on limit whose text rclone would refuse (an empty one limits nothing).
    static bool maxSizeRefused(const SyncJobSettings& s);
    static bool maxAgeRefused(const SyncJobSettings& s);
    QCheckBox* maxDepthSwitch() const { return _maxDepthOn; }
    QLineEdit* maxDepthField() const;
    FilterTreeView* tree() const { return _tree; }
    QLineEdit* newRuleField() const { return _newRule; }
    CustomFilledButton* addButton() const { return _add; }

private:
    void refresh() override;
    void retranslate() override;
    void addRule();

    QCheckBox* _maxSizeOn;
    QLineEdit* _maxSize;
    PlainLabel* _megabytes;
    QCheckBox* _maxAgeOn;
    QLineEdit* _maxAge;
    PlainLabel* _ageSample;
    PlainLabel* _maxSizeError;
    PlainLabel* _maxAgeError;
    QCheckBox* _maxDepthOn;
    FilteredLineEdit* _maxDepth;
    PlainLabel* _specify;
    FilterTreeView* _tree;
    QLineEdit* _newRule;
    CustomFilledButton* _add;
};
