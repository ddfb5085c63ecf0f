/* The window and frame pacing the reference programs share: the least
 * X11 + GLX window of the client's size with a current context, and the
 * end of a frame as the client's frame counter paces it (a swap, the
 * window's events drained, then sleep to the next absolute deadline one
 * 60th of a second on). */
#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <time.h>

/* Shows a width x height window with a current context; 0 on success. */
static int openReferenceWindow(int width, int height, Display** display, Window* window)
{
    *display = XOpenDisplay(NULL);
    if (!*display) {
        fprintf(stderr, "no X display\n");
        return 1;
    }
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        GLX_ALPHA_SIZE, 8, None};
    XVisualInfo* visual = glXChooseVisual(*display, DefaultScreen(*display), attributes);
    if (!visual) {
        fprintf(stderr, "no visual\n");
        return 1;
    }
    Window root = RootWindow(*display, visual->screen);
    XSetWindowAttributes set = {0};
    set.colormap = XCreateColormap(*display, root, visual->visual, AllocNone);
    *window = XCreateWindow(*display, root, 0, 0, width, height, 0, visual->depth, InputOutput, visual->visual,
                            CWColormap, &set);
    XMapWindow(*display, *window);
    GLXContext context = glXCreateContext(*display, visual, NULL, True);
    glXMakeCurrent(*display, *window, context);
    return 0;
}

/* Ends a frame and sleeps to the deadline after *deadline, which it moves on. */
static void endReferenceFrame(Display* display, Window window, struct timespec* deadline)
{
    const long period = 16666667;
    glXSwapBuffers(display, window);
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
    }
    deadline->tv_nsec += period;
    if (deadline->tv_nsec >= 1000000000) {
        deadline->tv_nsec -= 1000000000;
        ++deadline->tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, deadline, NULL);
}
