/*
 * Checks that SigpipeGuard turns a write to a closed socket into EPIPE and leaves the thread's
 * signal state as it found it.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/posix/sigpipeguard.h"

namespace {

bool sigpipeBlocked()
{
    sigset_t mask;
    // With a null set the call changes nothing and only reads the current mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

bool sigpipePending()
{
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

// Without the guard this write ends the test process.
TEST(SigpipeGuard, AWriteToAClosedPeerFailsInsteadOfEndingTheProcess)
{
    ASSERT_FALSE(sigpipeBlocked());
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    close(ends[1]);
    {
        const SigpipeGuard guard;
        EXPECT_TRUE(sigpipeBlocked());
        errno = 0;
        EXPECT_EQ(write(ends[0], "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
        // The guard must consume this signal before unblocking it, or its destructor would end the
        // process.
        EXPECT_TRUE(sigpipePending());
    }
    close(ends[0]);
    EXPECT_FALSE(sigpipePending());
    EXPECT_FALSE(sigpipeBlocked());
}

} // namespace
