#include "platform/posix/allocatorprobe.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Above the per-thread cache's sizes, so the block comes from the arena
// and its lock.
constexpr size_t ProbeSize = 64 * 1024;
constexpr int PollMilliseconds = 5;

// Kept where the compiler cannot drop the allocation.
void* volatile s_probeBlock = nullptr;

} // namespace

bool allocatorAnswers(int timeoutMilliseconds)
{
    // Not fork(): it takes the allocator's locks itself before copying.
    const long child = ::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (child < 0)
        return false;
    if (child == 0) {
        s_probeBlock = std::malloc(ProbeSize);
        const bool served = s_probeBlock != nullptr;
        std::free(s_probeBlock);
        ::_exit(served ? 0 : 1);
    }
    const auto pid = static_cast<pid_t>(child);
    for (int waited = 0; waited <= timeoutMilliseconds; waited += PollMilliseconds) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR)
            return false;
        const timespec pause{0, PollMilliseconds * 1'000'000L};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return false;
}
