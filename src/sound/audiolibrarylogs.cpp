#include "sound/audiolibrarylogs.h"

#include <cstdlib>

#include <dlfcn.h>

namespace {

// ALSA's error handler type: (file, line, function, error, format, ...).
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void quietAudioLibraryLogs()
{
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    // OpenAL loads ALSA itself; the handler set on the library here is the
    // one it gets. The library stays loaded so the handler does too. No ALSA
    // on the machine: nothing to quiet.
    void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa)
        return;
    if (auto set = reinterpret_cast<SetAlsaErrorHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
        set(&ignoreAlsaError);
}
