#pragma once

#include "core/log/program_log.h"

#include <optional>

namespace vantyx::test {

// Whether a line of the program log contains the text (at the given level, when one is given).
inline bool programLogHas(const QString& text, std::optional<LogLevel> level = std::nullopt)
{
    for (const LogEntry& e : ProgramLog::instance().history()) {
        if (e.message.contains(text) && (!level || e.level == *level))
            return true;
    }
    return false;
}

} // namespace vantyx::test
