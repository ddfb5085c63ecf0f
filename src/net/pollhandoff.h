#pragma once

#include <functional>

// Work that other threads hand to the logic thread: its next connection
// poll runs it, in the order handed, ahead of the connections' handlers.
// Handing takes no lock, so a thread that hands work never waits for the
// polling thread, and a poll that finds nothing handed reads one atomic.
namespace pollhandoff {

using Task = std::function<void()>;

// Any thread. On the polling thread, while a poll runs handlers or handed
// tasks, the task runs at once.
void hand(Task task);
// The polling thread alone: runs what was handed before the call. A task's
// exception leaves it; the tasks behind that one run at the next call.
void runHanded();
// Drops what waits, unrun.
void clear();

} // namespace pollhandoff
