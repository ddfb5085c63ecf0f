#pragma once

#include <signal.h>

// While it lives, a write to a connection the peer has closed fails with
// EPIPE on this thread instead of ending the process with SIGPIPE. For code
// that writes to sockets without MSG_NOSIGNAL (the web login's HTTP library,
// OpenSSL's socket writes); a SIGPIPE raised meanwhile is taken off the
// thread before the old mask returns.
class SigpipeGuard
{
public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_wasPending;
};
