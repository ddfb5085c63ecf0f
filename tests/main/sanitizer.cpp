// Sanitizer builds of this executable: the suppressions of tests/lsan.supp for
// the in-process runs too. The driver's frames are only found with the slow
// unwinder, since the driver is unloaded before the leak check.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libGLX_mesa.so\nleak:swrast_dri.so\n";
}

extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

#include "clientprocess.h"

#include <cstdlib>

#include <dlfcn.h>

namespace {

// The in-process windows draw with Mesa's interpreting software driver, as
// the compiling one registers its code under the unwinder's lock, where the
// slow unwinder above then waits from malloc. The driver stays loaded to the
// leak check, so its own leaks keep the name the suppressions match.
const bool InterpretingDriver = [] {
    setenv("GALLIUM_DRIVER", "softpipe", 0);
    const std::string runtime = sanitizerRuntime();
    if (!runtime.empty()) {
        if (const auto driver = softwareDriverBeside(runtime); !driver.empty())
            dlopen(driver.c_str(), RTLD_NOW | RTLD_NODELETE);
    }
    return true;
}();

}
