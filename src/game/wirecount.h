#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/inputmessage.h"

namespace wirecount {

// The entries worth reserving for a count read from the wire: never more
// than the unread bytes can hold at `entryBytes` each, so that a forged
// count fails at its first short read instead of in the allocator.
inline size_t reservable(const InputMessage& message, uint64_t count, size_t entryBytes)
{
    const auto unread = static_cast<size_t>(std::max(message.getUnreadSize(), 0));
    return static_cast<size_t>(std::min<uint64_t>(count, unread / std::max<size_t>(entryBytes, 1)));
}

template<typename T>
void reserve(std::vector<T>& list, const InputMessage& message, uint64_t count, size_t entryBytes)
{
    list.reserve(reservable(message, count, entryBytes));
}

// Dropped bytes, checked before they are passed.
inline void skip(InputMessage& message, int count)
{
    message.checkRead(count);
    message.skipBytes(count);
}

}
