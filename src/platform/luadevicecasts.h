#pragma once

// Devices in Lua: a table of two codes, {type = ..., os = ...}; nil reads
// back as the unknown device.

#include "platform/platform.h"

int push_luavalue(const Platform::Device& device);
bool luavalue_cast(int index, Platform::Device& device);
