#pragma once

#include "api_test_util.h"
#include "fake_rc_server.h"

namespace vantyx::test {

// Selects a connection without account to the fake server. Its os is set, so that the selection asks
// no version of a server that need not answer it.
inline void selectFakeServer(const FakeRcServer& fake)
{
    ConnectionInfo::Fields f;
    f.displayName = QStringLiteral("fake");
    f.remoteAddress = fake.address();
    f.useAccount = false;
    f.os = QStringLiteral("linux");
    selectForTest(ConnectionInfo(f));
}

} // namespace vantyx::test
