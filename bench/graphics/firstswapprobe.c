/* Preloaded into a program by bench/graphics/startup-swap and frame-jitter.
 * By default, at the program's first glXSwapBuffers it writes the wall time
 * after the swap (microseconds since the epoch) to standard error's line
 * "first swap at N", then the CPU time (user and system, every thread, in
 * microseconds) the process spent until then to the line "cpu at first
 * swap N", and ends the process, so a start-up is timed to the first
 * picture and no further. With KVN_PROBE_SWAPS=N it lets the program
 * settle for WarmUpSwaps swaps (a second at 60), times N swaps more, then writes the mean interval between swaps and its
 * standard deviation in milliseconds ("swaps N mean M jitter J") and ends. */

#define _GNU_SOURCE
#include <GL/glx.h>
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

enum { MaxSwaps = 100000, WarmUpSwaps = 60 };

static double s_intervals[MaxSwaps];
static int s_swaps = -1 - WarmUpSwaps;

static double nowMillis(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

static void reportFirstSwap(void)
{
    struct timeval now;
    gettimeofday(&now, NULL);
    fprintf(stderr, "first swap at %lld\n", (long long)now.tv_sec * 1000000 + now.tv_usec);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    fprintf(stderr, "cpu at first swap %lld\n",
            (long long)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec +
                usage.ru_stime.tv_usec);
    _exit(0);
}

static void reportIntervals(int count)
{
    double sum = 0, squares = 0;
    for (int i = 0; i < count; ++i)
        sum += s_intervals[i];
    const double mean = sum / count;
    for (int i = 0; i < count; ++i)
        squares += (s_intervals[i] - mean) * (s_intervals[i] - mean);
    fprintf(stderr, "swaps %d mean %.4f jitter %.4f\n", count, mean, sqrt(squares / count));
    _exit(0);
}

void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    static void (*swap)(Display*, GLXDrawable);
    static double last;
    static int wanted = -1;
    if (!swap) {
        swap = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
        const char* count = getenv("KVN_PROBE_SWAPS");
        wanted = count ? atoi(count) : 0;
        if (wanted > MaxSwaps)
            wanted = MaxSwaps;
    }
    swap(display, drawable);
    glFinish();
    if (wanted <= 0)
        reportFirstSwap();
    const double now = nowMillis();
    if (s_swaps >= 0)
        s_intervals[s_swaps] = now - last;
    last = now;
    if (++s_swaps == wanted)
        reportIntervals(wanted);
}
