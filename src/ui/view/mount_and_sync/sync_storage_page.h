#pragma once

#include "ui/view/mount_and_sync/sync_settings_page.h"

#include <functional>

class CustomIconTextButton;
class JobNameField;
class PlainLabel;
class QCheckBox;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// Step 1 of the job editor: the job name (not in the standalone editor), source, destination and extra
// destinations with their Select buttons, the sync direction and the empty-directories switch. The
// folder choice itself is the editor's: the page asks it through `pickFolder` with the row's start
// location and applies what comes back.
class SyncStoragePage : public SyncSettingsPage {
    Q_OBJECT
public:
    // Which location a Select button changes.
    enum class Row { source, destination, extra };
    // Asked with the row's remote and path; calls `done(remote, path)` once a folder was chosen
    // (the path as the picker gives it, without a leading slash), or never.
    using FolderPicker = std::function<void(const QString& remote, const QString& path,
                                            std::function<void(const QString& remote, const QString& path)> done)>;

    SyncStoragePage(SyncJobSettingsHolder& settings, bool withName, FolderPicker pickFolder, QWidget* parent = nullptr);

    JobNameField* nameField() const { return _name; }
    QPushButton* addDestinationButton() const { return _addDestination; }
    QRadioButton* oneWayButton() const { return _oneWay; }
    QRadioButton* bidirectionalButton() const { return _bidirectional; }
    QCheckBox* createEmptyDirBox() const { return _createEmptyDir; }
    PlainLabel* resyncNote() const { return _resyncNote; }
    // The Select buttons of the rows in order: source, destination, then each extra destination.
    QList<CustomIconTextButton*> selectButtons() const { return _selects; }
    QList<CustomIconTextButton*> removeButtons() const { return _removes; }

    // Applies a chosen folder to a row (what a Select button does once the picker answers).
    void applyChosen(Row row, const QString& shownRemote, const QString& shownPath, const QString& remote,
                     const QString& path);

private:
    void refresh() override;
    void retranslate() override;
    QWidget* buildSyncRow(const QString& label, const QString& remote, const QString& path, Row row);

    bool _withName;
    FolderPicker _pickFolder;
    PlainLabel* _nameLabel = nullptr;
    JobNameField* _name = nullptr;
    PlainLabel* _nameNote = nullptr;
    QWidget* _rows = nullptr;
    QVBoxLayout* _rowColumn = nullptr;
    QPushButton* _addDestination;
    PlainLabel* _directionLabel;
    QRadioButton* _oneWay;
    QRadioButton* _bidirectional;
    QCheckBox* _createEmptyDir;
    PlainLabel* _notice;
    PlainLabel* _resyncNote;
    QList<CustomIconTextButton*> _selects;
    QList<CustomIconTextButton*> _removes;
};
