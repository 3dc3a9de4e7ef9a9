#pragma once

#include "core/model/mount_options.h"
#include "core/model/remote_item.h"
#include "core/model/sync_info.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class ModalDialog;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class PlainLabel;

// Mounts one remote through rclone's mount/mount: on a Windows rclone onto a drive letter or into a
// folder of a local drive, elsewhere into a folder, with the mount and cache options of a copy of the
// mount controller's defaults, so a closed dialog leaves nothing behind.
class MountDialog : public QWidget {
    Q_OBJECT
public:
    // Opens the dialog for the location of the explorer panel (-1: none); a click outside closes it.
    static ModalDialog* show(QWidget* context, int panelIndex);
    // The same with the barrier's behaviour chosen; the result is true after a successful mount.
    static ModalDialog* open(QWidget* context, int panelIndex, bool dismissOnBarrier);

    explicit MountDialog(int panelIndex, QWidget* parent = nullptr);

    // "" for ""; a text that is not a whole number counts as 0. 1073741824 gives "1.00 GB" ("1,00 GB" where
    // the interface language writes a decimal comma).
    static QString formatBytesToMegabytes(const QString& bytesText);
    // "" for ""; five minutes' worth of nanoseconds gives "5.00" ("5,00" in German, Spanish, French).
    static QString formatNanosecondsToMinutes(const QString& nanosText);
    // Whether the driver rclone needs for mounts is on this machine, for an rclone of the given OS
    // running here.
    static bool isMountDriverInstalled(const QString& os);
    // The name of the user who runs the program, or "Unknown".
    static QString getCurrentUsername();

    const std::optional<QString>& sourceRemote() const { return _sourceRemote; }
    const QString& sourcePath() const { return _sourcePath; }
    const MountOptions& options() const { return _options; }
    const QStringList& driveLetters() const { return _driveLetters; }

    // The Mount button.
    QCoro::Task<> mount();

Q_SIGNALS:
    // The start location is shown and the driver check is done (a message may be open).
    void ready();
    // A mount request was answered (or could not be made).
    void mountFinished(bool ok);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    QWidget* buildMountRow();
    QWidget* buildTargetRowWindows();
    QWidget* buildTargetRowMacLinux();
    QWidget* buildAdvancedOptions();
    void takeSourceFromExplorer();
    void checkMountDriver();
    static bool isInternal();
    void showDriverMessage(bool internal);
    void refreshTargetList();
    void refreshHints();
    void showSource();
    // The source list's entries: the remotes read, each with its icon; the choice kept.
    void fillSourceList();
    // The entries again after the remote list changed, when it holds other remotes.
    void refreshSourceList();
    void showSourceRemote();
    QCoro::Task<> fetchDrives();
    QCoro::Task<> browseSource();
    QCoro::Task<> browseTarget();
    // Nothing when no mount is to be made (no free drive letter).
    std::optional<QString> mountPoint() const;

    int _panelIndex;
    bool _windows = false;
    bool _macOS = false;
    bool _started = false;

    std::optional<QString> _sourceRemote;
    QString _sourcePath;
    std::optional<QString> _target;
    bool _localPathMode = false;
    QString _targetPath;
    QString _folderName;
    QStringList _remoteNames;
    QList<RemoteItem> _remoteItems;
    QStringList _driveRoots;
    QStringList _driveLetters;
    SyncInfo _lastLocal;
    MountOptions _options;

    QComboBox* _sourceList = nullptr;
    QLineEdit* _sourcePathField = nullptr;
    QComboBox* _targetList = nullptr;
    QWidget* _localPathPart = nullptr;
    QLineEdit* _targetPathField = nullptr;
    QLineEdit* _folderNameField = nullptr;
    PlainLabel* _folderNameError = nullptr;
    QCheckBox* _localPathBox = nullptr;
    QPushButton* _advancedToggle = nullptr;
    QWidget* _advanced = nullptr;
    QLineEdit* _cacheMaxSizeField = nullptr;
    PlainLabel* _cacheMaxSizeHint = nullptr;
    PlainLabel* _cacheMaxAgeHint = nullptr;
    PlainLabel* _dirCacheTimeHint = nullptr;
    QLineEdit* _cacheMaxAgeField = nullptr;
    QLineEdit* _dirCacheTimeField = nullptr;
    QLineEdit* _dirPermsField = nullptr;
    QLineEdit* _filePermsField = nullptr;
};
