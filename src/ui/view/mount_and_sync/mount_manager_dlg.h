#pragma once

#include "core/model/mount_point.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class ModalDialog;
class QVBoxLayout;

// The mount manager: the mounts the current connection's rclone has active, each opened in the file
// manager or unmounted, and all of them unmounted at once. It does not poll: the list is read when it
// opens and again after each change it made itself.
class MountManagerDlg : public QWidget {
    Q_OBJECT
public:
    // Opens the manager over the window of context (a click outside closes it) and reads the list.
    static ModalDialog* show(QWidget* context);

    explicit MountManagerDlg(QWidget* parent = nullptr);

    const QList<MountPoint>& mounts() const { return _mounts; }
    bool isLoading() const { return _loading; }

    // Reads the list from rclone (empty on any failure) and shows it.
    QCoro::Task<> fetchMounts();
    QCoro::Task<> unmount(MountPoint mount);
    QCoro::Task<> unmountAll();
    // The mount dialog for no explorer panel; the list is read again after a successful mount.
    QCoro::Task<> newMount();
    // Shows the mounted drive or folder in the file manager; a message when no file manager starts.
    void openMount(const MountPoint& mount);

Q_SIGNALS:
    // The list shown was replaced (after every answer of a refresh).
    void mountsChanged();

private:
    void rebuild();
    QWidget* buildRow(const MountPoint& mount);

    QList<MountPoint> _mounts;
    bool _loading = true;
    QVBoxLayout* _column = nullptr;
    QWidget* _list = nullptr;
};
