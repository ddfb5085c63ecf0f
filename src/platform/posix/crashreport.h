#pragma once

#include <csignal>

#include <ucontext.h>

class SignalSafeText;

// What the report needs that only a safe moment can find out; the crash
// handler prepares it before any crash.
struct CrashFacts
{
    // Lines "app name: " to "build revision: ", each ending in a line break.
    const char* identityLines{nullptr};
    // Seconds local time is ahead of UTC.
    long utcOffset{0};
    // The running executable, for frames whose module has no full path.
    const char* executablePath{nullptr};
};

// Writes the whole report of a crash by `signal`. Allocates nothing and
// takes no lock the crashed thread may hold: it runs in the signal handler.
void appendCrashReport(SignalSafeText& text, int signal, const siginfo_t* info, const ucontext_t* context,
                       const CrashFacts& facts);

// Loads what the first stack walk would load lazily (and allocate for).
void prepareCrashReport();
