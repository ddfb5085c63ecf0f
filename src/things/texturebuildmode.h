#pragma once

#include <cstdint>

// Whether thing textures and sprite reads work on the worker pool: when the
// application asks for it (the client passes its setting down) or when the
// client version's assets need it.
namespace texturebuildmode
{
    constexpr uint16_t AsyncClientVersion = 1281;

    bool isAsyncRequired();
    bool isAsync();
    void setAsyncSetting(bool enabled);
}
