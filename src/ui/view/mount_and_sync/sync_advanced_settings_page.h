#pragma once

#include "ui/view/mount_and_sync/sync_settings_page.h"

class CheckSettingRow;
class NumberSettingRow;
class QLabel;
class QPushButton;

// Step 2 of the job editor: transfers, multi-thread streams, equality checkers and retries as number
// fields with arrows, the checksum switch, and, while the sync is bidirectional, the resync and force
// switches (kept while hidden). Restore Default resets the four numbers and the checksum. Everything it
// shows and edits lives in the editor's settings.
class SyncAdvancedSettingsPage : public SyncSettingsPage {
    Q_OBJECT
public:
    explicit SyncAdvancedSettingsPage(SyncJobSettingsHolder& settings, QWidget* parent = nullptr);

    NumberSettingRow* transfersRow() const { return _transfers; }
    NumberSettingRow* multiThreadStreamsRow() const { return _multiThreadStreams; }
    NumberSettingRow* checkersRow() const { return _checkers; }
    NumberSettingRow* retriesRow() const { return _retries; }
    CheckSettingRow* resyncRow() const { return _resync; }
    CheckSettingRow* checkSumRow() const { return _checkSum; }
    CheckSettingRow* forceRow() const { return _force; }
    QPushButton* restoreDefaultButton() const { return _restore; }

private:
    void refresh() override;
    void retranslate() override;

    QLabel* _performance;
    QLabel* _safety;
    QLabel* _errorControl;
    NumberSettingRow* _transfers;
    NumberSettingRow* _multiThreadStreams;
    NumberSettingRow* _checkers;
    NumberSettingRow* _retries;
    CheckSettingRow* _resync;
    CheckSettingRow* _checkSum;
    CheckSettingRow* _force;
    QPushButton* _restore;
};
