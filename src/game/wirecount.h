#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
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

// `count` entries read one after the other by `read`, reserving as above.
template<typename Read>
auto readList(const InputMessage& message, uint64_t count, size_t entryBytes, Read&& read)
{
    std::vector<std::invoke_result_t<Read&>> entries;
    entries.reserve(reservable(message, count, entryBytes));
    for (uint64_t i = 0; i < count; ++i)
        entries.push_back(read());
    return entries;
}

template<typename T>
void reserve(std::vector<T>& list, const InputMessage& message, uint64_t count, size_t entryBytes)
{
    list.reserve(reservable(message, count, entryBytes));
}

// Fails with the buffer's own text unless `count` entries of `entryBytes`
// each fit in the unread bytes, for a count that is taken whole (reserved
// or skipped at once) before its entries are read.
inline void require(const InputMessage& message, uint64_t count, size_t entryBytes)
{
    const auto unread = static_cast<uint64_t>(std::max(message.getUnreadSize(), 0));
    if (count > unread / std::max<size_t>(entryBytes, 1))
        message.checkRead(message.getUnreadSize() + 1);
}

// Dropped bytes, checked before they are passed.
inline void skip(InputMessage& message, uint64_t count)
{
    require(message, count, 1);
    message.skipBytes(static_cast<int>(count));
}

}
