#pragma once

// Whether the allocator can serve a block now, asked of a copy of the
// process so that the caller never waits: a thread that died inside
// malloc holds its lock for good. Waits at most `timeoutMilliseconds`.
// Safe in a signal handler.
bool allocatorAnswers(int timeoutMilliseconds);
