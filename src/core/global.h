#pragma once

#include <utility>

// The storage of a process-wide object, a `g_` name. Every one is defined
// the same way:
//
//   header: extern Logger& g_logger;
//   .cpp:   namespace { constinit Global<Logger> s_logger; }
//           constinit Logger& g_logger = s_logger.object;
//
// The reference is fixed at compile time, so it is valid in every static
// initialiser; the object is built during static initialisation (at compile
// time, with constinit, when its constructor allows, so it may be used even
// before) and never destroyed: threads still running while the process exits
// (workers, the crash report, a late log line) never meet a destroyed
// object. What an object must release, its terminate() does, called by the
// start-up ledger (app/startupledger.cpp).
template<typename T>
union Global
{
    template<typename... Args>
    constexpr explicit Global(Args&&... args) : object(std::forward<Args>(args)...) {}
    constexpr ~Global() {}
    Global(const Global&) = delete;
    Global& operator=(const Global&) = delete;

    T object;
};
