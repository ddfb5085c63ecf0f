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
