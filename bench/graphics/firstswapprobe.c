/* Preloaded into a program by bench/graphics/startup-swap: at the program's
 * first glXSwapBuffers it writes the wall time after the swap (microseconds
 * since the epoch) to standard error's line "first swap at N" and ends the
 * process, so a start-up is timed to the first picture and no further. */

#define _GNU_SOURCE
#include <GL/glx.h>
#include <dlfcn.h>
#include <stdio.h>
#include <sys/time.h>
#include <unistd.h>

void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    void (*swap)(Display*, GLXDrawable) = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    swap(display, drawable);
    glFinish();
    struct timeval now;
    gettimeofday(&now, NULL);
    fprintf(stderr, "first swap at %lld\n", (long long)now.tv_sec * 1000000 + now.tv_usec);
    _exit(0);
}
