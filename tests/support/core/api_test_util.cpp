#include "api_test_util.h"

#include "rclone_fixture.h"
#include "test_env.h"

#include "core/controller/connections/connection_controller.h"

namespace vantyx::test {

ConnectionInfo connectionTo(const RcloneFixture& rclone, const QString& displayName)
{
    ConnectionInfo::Fields f;
    f.displayName = displayName;
    f.remoteAddress = rclone.address();
    f.userName = rclone.user();
    f.password = rclone.password();
    f.useAccount = true;
    return ConnectionInfo(f);
}

void selectForTest(const ConnectionInfo& info)
{
    await(ConnectionController::instance().selectConnection(info));
}

void connectApiTo(const RcloneFixture& rclone)
{
    selectForTest(connectionTo(rclone));
}

} // namespace vantyx::test
