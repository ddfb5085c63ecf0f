/*
 * Blocks SIGPIPE for the calling thread and restores the old mask at the end, so a guard must be
 * destroyed on the thread that created it.
 */
#include "platform/posix/sigpipeguard.h"

#include <ctime>

#include <pthread.h>

namespace {

bool sigpipePending()
{
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

} // namespace

SigpipeGuard::SigpipeGuard()
{
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    m_wasPending = sigpipePending();
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
}

SigpipeGuard::~SigpipeGuard()
{
    // Only the signals our own writes raised; one pending before stays.
    if (!m_wasPending && sigpipePending()) {
        // A zero timeout makes this take the signal without waiting.
        const timespec now{0, 0};
        sigtimedwait(&m_pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}
