#pragma once

#include "core/model/connection_info.h"

namespace vantyx::test {

class RcloneFixture;

// An external connection to the fixture's rclone with its credentials.
ConnectionInfo connectionTo(const RcloneFixture& rclone, const QString& displayName = QStringLiteral("fixture"));

// Selects a connection to the fixture (through the connection controller, so the client's address and
// headers follow) and waits until the selection is made.
void connectApiTo(const RcloneFixture& rclone);

// Selects the given connection and waits until the selection is made.
void selectForTest(const ConnectionInfo& info);

} // namespace vantyx::test
