#pragma once

#include "rclone_fixture.h"

#include <QStringList>
#include <QTemporaryDir>

namespace vantyx::test {

// The rclone of a test that mounts: started only where FUSE is in place, its data folder (the alias
// remote) holds "hello.txt" with "hello" for a mount to show, and every folder a test mounts onto is
// remembered, so that unmountAll() takes each down after the test, even one an rclone that died left.
class MountFixture : public RcloneFixture {
public:
    // Checks for FUSE, starts the fixture's own rclone (startOwnRclone) and writes hello.txt; false when
    // any of these fails.
    bool startForMounting();

    // "<temporary folder>/<name>", made when `make`, and remembered.
    QString mountPoint(const QString& name, bool make = true);
    // Remembers a mount point outside the temporary folder.
    void willMountOn(const QString& path) { _mounted.append(path); }
    QString mountsDir() const { return _mounts.path(); }

    using RcloneFixture::unmountAll;
    void unmountAll() { unmountAll(_mounted); }

private:
    QTemporaryDir _mounts;
    QStringList _mounted;
};

} // namespace vantyx::test
