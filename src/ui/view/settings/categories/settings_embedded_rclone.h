#pragma once

#include "ui/view/settings/settings_section.h"

#include <QPointer>

#include <chrono>

class LocationRow;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// Options of the embedded rclone: stop with the program, its log, and its global flags.
class EmbeddedRclone : public SettingsSection {
    Q_OBJECT
public:
    static inline std::chrono::milliseconds flagsDebounce = std::chrono::seconds(1);

    explicit EmbeddedRclone(QWidget* parent = nullptr);
    // Stores a pending flags edit: no edit is lost when the dialog closes.
    ~EmbeddedRclone() override;

    // Stores the pending global-flags edit now, if there is one.
    void flushGlobalFlags();
    // The section last created that is still open (the restart flushes its pending edit first).
    static EmbeddedRclone* current();

    QCheckBox* stopWithAppBox() const { return _stopWithApp; }
    QCheckBox* logEnabledBox() const { return _logEnabled; }
    LocationRow* logFolderRow() const { return _logFolder; }
    LocationRow* logFileRow() const { return _logFile; }
    QComboBox* logLevelBox() const { return _logLevel; }
    QLineEdit* globalFlagsField() const { return _flags; }
    QLabel* globalFlagsInfo() const { return _flagsInfo; }
    QPushButton* restartButton() const { return _restart; }

protected:
    void refresh() override;

private:
    QCheckBox* _stopWithApp;
    QCheckBox* _logEnabled;
    LocationRow* _logFolder;
    LocationRow* _logFile;
    QLabel* _levelLabel;
    QComboBox* _logLevel;
    QLabel* _flagsLabel;
    QLabel* _flagsInfo;
    QLineEdit* _flags;
    QPushButton* _restart;
    QTimer* _flagsDebounceTimer = nullptr;
    QString _pendingFlags;
};
