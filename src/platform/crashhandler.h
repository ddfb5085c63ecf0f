#pragma once

#include <functional>
#include <string>

// What the crash report says about the program.
struct CrashIdentity
{
    std::string name;
    std::string version;
    std::string compiler;
    std::string arch;
    std::string buildDate;
    std::string buildType;
    std::string buildRevision;
    std::string buildCommit;
};

// Writes "crashreport.log" in the current folder when the process dies of
// SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT, then lets the signal take its
// default course. Installed once; later calls change nothing.
void installCrashHandler();

// The application supplies its identity; without it the report names only
// the build facts known here. The handler cannot ask at the crash (it must
// not allocate), so the identity is read here and by refreshCrashIdentity.
void setCrashIdentityProvider(std::function<CrashIdentity()> provider);

// Reads the identity (and the local time's offset) again: the application
// calls it when a name it reports changes.
void refreshCrashIdentity();
