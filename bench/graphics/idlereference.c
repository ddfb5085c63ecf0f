/* The reference of the idle client's resident size and CPU time: the least X11 + GLX
 * program that shows the same window (600 x 480) and issues the same GL
 * work a frame as an idle client, a clear and one blended window-sized
 * quad, at 60 frames a second on absolute deadlines one period apart, as
 * the client's frame counter paces. Runs until killed. */

#define _POSIX_C_SOURCE 200809L

#include <GL/gl.h>
#include <time.h>

#include "referencewindow.h"

int main(void)
{
    Display* display;
    Window window;
    if (openReferenceWindow(600, 480, &display, &window) != 0)
        return 1;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (;;) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(0.2f, 0.4f, 0.6f, 0.5f);
        glBegin(GL_QUADS);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
        endReferenceFrame(display, window, &deadline);
    }
}
