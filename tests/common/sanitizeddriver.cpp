// Sanitizer builds of a test executable that opens windows in its own
// process: the GL driver's suppressions of tests/lsan.supp for those runs
// too. Linked into the executables whose windows close (which unloads the
// driver) before the leak check.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libLLVM-15.so\n";
}

#include "common/sanitizerruntime.h"

#include <dlfcn.h>

namespace {

// The software driver stays loaded to the leak check, so its own leaks keep
// the name the suppressions match. Allocation stacks come from the fast
// unwinder (never ASAN_OPTIONS=fast_unwind_on_malloc=0): the slow one runs
// the system unwinder inside malloc, and the unwinder itself allocates under
// its lock the first time it searches code that LuaJIT or the driver
// compiled and registered, so the process deadlocks in its own malloc.
const bool DriverHeldLoaded = [] {
    const std::string runtime = sanitizerRuntime();
    if (!runtime.empty()) {
        if (const auto driver = softwareDriverBeside(runtime); !driver.empty())
            dlopen(driver.c_str(), RTLD_NOW | RTLD_NODELETE);
    }
    return true;
}();

}
