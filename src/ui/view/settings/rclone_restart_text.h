#pragma once

#include "core/controller/engine/embedded_rclone_manager.h"

#include <QString>

// A failed start of the embedded rclone, with what rclone itself said when it refused (a flag it does
// not know, say): the person can only mend what they are told about.
inline QString withRcloneReason(const QString& message)
{
    const QString reason = EmbeddedRcloneManager::instance().lastStartError();
    return reason.isEmpty() ? message : message + QStringLiteral("\n\n") + reason;
}
