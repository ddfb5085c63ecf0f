/* Preloaded into a program by bench/graphics/ui-frame. It lets the program
 * settle for KVN_PROBE_WARMUP swaps (default 120), then over the next
 * KVN_PROBE_FRAMES swaps (default 300) counts the draw calls and the
 * vertices they issue and the CPU time of the program's own threads (every
 * thread but the GL driver's and the audio library's workers), read from
 * each thread's CPU clock, with the program switches, uniform uploads and
 * frame-buffer binds among the GL calls the program looks up by name. At the
 * end it writes the line "frames N draws D vertices V cpu C wall W programs
 * P uniforms U framebuffers F" (counts a frame, C and W in microseconds a
 * frame) to standard error and ends the process. */

#define _GNU_SOURCE
#include <GL/gl.h>
#include <GL/glx.h>
#include <dirent.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { MaxThreads = 512 };

typedef struct
{
    int tid;
    long long nanos;
} ThreadTime;

static ThreadTime s_start[MaxThreads];
static int s_startCount;
static long long s_draws;
static long long s_vertices;
static long long s_programs;
static long long s_uniforms;
static long long s_framebuffers;
static int s_counting;

static long long clockNanos(clockid_t clock)
{
    struct timespec now;
    if (clock_gettime(clock, &now) != 0)
        return -1;
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

/* The kernel's CPU clock of a thread of this process, as glibc builds it
 * for pthread_getcpuclockid, from the thread's id. */
static clockid_t threadClock(int tid)
{
    return (clockid_t)((~(unsigned)tid << 3) | 6);
}

/* Threads the GL driver (Mesa's rasterisers, its shader queue) and OpenAL
 * start are theirs, not the program's. */
static int isForeignThread(int tid)
{
    char path[64], name[32] = "";
    snprintf(path, sizeof path, "/proc/self/task/%d/comm", tid);
    FILE* file = fopen(path, "r");
    if (!file)
        return 1;
    if (!fgets(name, sizeof name, file))
        name[0] = 0;
    fclose(file);
    name[strcspn(name, "\n")] = 0;
    static const char* foreign[] = {"llvmpipe", "gallium", "gdrv", "glsl", "disk$", "alsoft", "openal", "ALSA"};
    for (size_t i = 0; i < sizeof foreign / sizeof *foreign; ++i)
        if (strncmp(name, foreign[i], strlen(foreign[i])) == 0)
            return 1;
    return 0;
}

/* Fills times with the CPU time of each of the program's own threads. */
static int readThreadTimes(ThreadTime* times)
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    int count = 0;
    struct dirent* entry;
    while ((entry = readdir(tasks)) && count < MaxThreads) {
        const int tid = atoi(entry->d_name);
        if (tid <= 0 || isForeignThread(tid))
            continue;
        const long long nanos = clockNanos(threadClock(tid));
        if (nanos < 0)
            continue;
        times[count].tid = tid;
        times[count].nanos = nanos;
        ++count;
    }
    closedir(tasks);
    return count;
}

/* CPU nanoseconds the threads alive at both readings spent between them. */
static long long ownCpuSinceStart(void)
{
    ThreadTime now[MaxThreads];
    const int count = readThreadTimes(now);
    long long total = 0;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < s_startCount; ++j)
            if (s_start[j].tid == now[i].tid)
                total += now[i].nanos - s_start[j].nanos;
    return total;
}

static int envCount(const char* name, int fallback)
{
    const char* text = getenv(name);
    const int value = text ? atoi(text) : 0;
    return value > 0 ? value : fallback;
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static void (*draw)(GLenum, GLint, GLsizei);
    if (!draw)
        draw = (void (*)(GLenum, GLint, GLsizei))dlsym(RTLD_NEXT, "glDrawArrays");
    if (s_counting) {
        ++s_draws;
        s_vertices += count;
    }
    draw(mode, first, count);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static void (*draw)(GLenum, GLsizei, GLenum, const void*);
    if (!draw)
        draw = (void (*)(GLenum, GLsizei, GLenum, const void*))dlsym(RTLD_NEXT, "glDrawElements");
    if (s_counting) {
        ++s_draws;
        s_vertices += count;
    }
    draw(mode, count, type, indices);
}

/* The entry points GLEW looks up, each counted and passed on. */
typedef void (*ProgramCall)(GLuint);
typedef void (*Uniform1fCall)(GLint, GLfloat);
typedef void (*Uniform1iCall)(GLint, GLint);
typedef void (*Uniform2fCall)(GLint, GLfloat, GLfloat);
typedef void (*Uniform4fCall)(GLint, GLfloat, GLfloat, GLfloat, GLfloat);
typedef void (*UniformMatrixCall)(GLint, GLsizei, GLboolean, const GLfloat*);
typedef void (*FramebufferCall)(GLenum, GLuint);
typedef void (*AnyCall)(void);

static ProgramCall s_useProgram;
static Uniform1fCall s_uniform1f;
static Uniform1iCall s_uniform1i;
static Uniform2fCall s_uniform2f;
static Uniform4fCall s_uniform4f;
static UniformMatrixCall s_uniformMatrix3fv;
static FramebufferCall s_bindFramebuffer;
static FramebufferCall s_bindFramebufferExt;

/* A wrapper that counts a call while counting and passes it on. */
#define KVN_COUNTED(wrapper, driver, counter, params, args) \
    static void wrapper params \
    { \
        counter += s_counting; \
        driver args; \
    }

KVN_COUNTED(countedUseProgram, s_useProgram, s_programs, (GLuint program), (program))
KVN_COUNTED(countedUniform1f, s_uniform1f, s_uniforms, (GLint at, GLfloat x), (at, x))
KVN_COUNTED(countedUniform1i, s_uniform1i, s_uniforms, (GLint at, GLint x), (at, x))
KVN_COUNTED(countedUniform2f, s_uniform2f, s_uniforms, (GLint at, GLfloat x, GLfloat y), (at, x, y))
KVN_COUNTED(countedUniform4f, s_uniform4f, s_uniforms, (GLint at, GLfloat x, GLfloat y, GLfloat z, GLfloat w),
            (at, x, y, z, w))
KVN_COUNTED(countedUniformMatrix3fv, s_uniformMatrix3fv, s_uniforms,
            (GLint at, GLsizei count, GLboolean transpose, const GLfloat* value), (at, count, transpose, value))
KVN_COUNTED(countedBindFramebuffer, s_bindFramebuffer, s_framebuffers, (GLenum target, GLuint framebuffer),
            (target, framebuffer))
KVN_COUNTED(countedBindFramebufferExt, s_bindFramebufferExt, s_framebuffers, (GLenum target, GLuint framebuffer),
            (target, framebuffer))

typedef AnyCall (*LookUp)(const GLubyte*);

/* The driver's entry point of the name, or the counting one in its place. */
static AnyCall lookUp(const char* lookUpName, const GLubyte* name)
{
    LookUp next = (LookUp)dlsym(RTLD_NEXT, lookUpName);
    AnyCall found = next ? next(name) : NULL;
    if (!found)
        return NULL;
    const struct
    {
        const char* name;
        AnyCall* driver;
        AnyCall counted;
    } counted[] = {
        {"glUseProgram", (AnyCall*)&s_useProgram, (AnyCall)countedUseProgram},
        {"glUniform1f", (AnyCall*)&s_uniform1f, (AnyCall)countedUniform1f},
        {"glUniform1i", (AnyCall*)&s_uniform1i, (AnyCall)countedUniform1i},
        {"glUniform2f", (AnyCall*)&s_uniform2f, (AnyCall)countedUniform2f},
        {"glUniform4f", (AnyCall*)&s_uniform4f, (AnyCall)countedUniform4f},
        {"glUniformMatrix3fv", (AnyCall*)&s_uniformMatrix3fv, (AnyCall)countedUniformMatrix3fv},
        {"glBindFramebuffer", (AnyCall*)&s_bindFramebuffer, (AnyCall)countedBindFramebuffer},
        {"glBindFramebufferEXT", (AnyCall*)&s_bindFramebufferExt, (AnyCall)countedBindFramebufferExt},
    };
    for (size_t i = 0; i < sizeof counted / sizeof *counted; ++i) {
        if (strcmp((const char*)name, counted[i].name) == 0) {
            *counted[i].driver = found;
            return counted[i].counted;
        }
    }
    return found;
}

AnyCall glXGetProcAddressARB(const GLubyte* name)
{
    return lookUp("glXGetProcAddressARB", name);
}

AnyCall glXGetProcAddress(const GLubyte* name)
{
    return lookUp("glXGetProcAddress", name);
}

void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    static void (*swap)(Display*, GLXDrawable);
    static int swaps, warmUp, frames;
    static long long wallStart;
    if (!swap) {
        swap = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
        warmUp = envCount("KVN_PROBE_WARMUP", 120);
        frames = envCount("KVN_PROBE_FRAMES", 300);
    }
    swap(display, drawable);
    ++swaps;
    if (swaps == warmUp) {
        s_startCount = readThreadTimes(s_start);
        wallStart = clockNanos(CLOCK_MONOTONIC);
        s_counting = 1;
    } else if (swaps == warmUp + frames) {
        const long long cpu = ownCpuSinceStart();
        const long long wall = clockNanos(CLOCK_MONOTONIC) - wallStart;
        fprintf(stderr, "frames %d draws %.1f vertices %.1f cpu %.1f wall %.1f programs %.1f uniforms %.1f framebuffers %.1f\n",
                frames, (double)s_draws / frames, (double)s_vertices / frames, cpu / 1000.0 / frames,
                wall / 1000.0 / frames, (double)s_programs / frames, (double)s_uniforms / frames,
                (double)s_framebuffers / frames);
        _exit(0);
    }
}
