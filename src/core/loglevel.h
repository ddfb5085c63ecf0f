#pragma once

#include <cstdint>

// Framework-wide enumerations of the core.
namespace Fw
{
    enum LogLevel : uint8_t
    {
        LogFine = 0,
        LogDebug = 1,
        LogInfo = 2,
        LogWarning = 3,
        LogError = 4,
        LogFatal = 5
    };
}
