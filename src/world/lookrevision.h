#pragma once

#include <atomic>
#include <cstdint>

// Counts the changes of any thing's look (its id, patterns, colours, marks,
// shader, animation, drawability, attachments) and the items made, so that
// a record of what things drew can tell, without reading them, that it is
// out of date: it holds while the count stays. A change is counted after it
// is made; a reader reads the count before the things.
class LookRevision
{
public:
    static uint64_t current() { return s_value.load(std::memory_order_acquire); }
    static void count() { s_value.fetch_add(1, std::memory_order_acq_rel); }

private:
    inline static std::atomic<uint64_t> s_value{1};
};
