/* The reference of a user-interface frame's cost: the least X11 + GLX
 * program that shows a window (600 x 480) and issues, each frame, a clear
 * and the given count of draws holding the given count of vertices in all,
 * each draw blended and textured from a small texture, its vertices small
 * rectangles spread over the window, all in one state (a change of colour
 * between fixed-function draws costs the driver more than the draw), at 60
 * frames a second on absolute deadlines one period apart, as the client's
 * frame counter paces. Runs until killed.
 *   ui_frame_reference DRAWS VERTICES */

#define _POSIX_C_SOURCE 200809L

#include <GL/gl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "referencewindow.h"

enum { Width = 600, Height = 480, Cell = 12 };

int main(int argc, char** argv)
{
    const int draws = argc > 2 ? atoi(argv[1]) : 0;
    const int vertices = argc > 2 ? atoi(argv[2]) : 0;
    if (draws <= 0 || vertices < draws) {
        fprintf(stderr, "usage: %s DRAWS VERTICES\n", argv[0]);
        return 2;
    }
    Display* display;
    Window window;
    if (openReferenceWindow(Width, Height, &display, &window) != 0)
        return 1;

    /* Vertices as triangles of small rectangles, six a rectangle, laid in
     * rows over the window in pixel coordinates. */
    float* positions = malloc(sizeof(float) * 2 * (size_t)vertices);
    float* texcoords = malloc(sizeof(float) * 2 * (size_t)vertices);
    static const float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    const int columns = Width / Cell;
    for (int i = 0; i < vertices; ++i) {
        const int rect = i / 6, corner = i % 6;
        const float x = (float)(rect % columns * Cell), y = (float)(rect / columns % (Height / Cell) * Cell);
        positions[2 * i] = x + corners[corner][0] * (Cell - 2);
        positions[2 * i + 1] = y + corners[corner][1] * (Cell - 2);
        texcoords[2 * i] = corners[corner][0];
        texcoords[2 * i + 1] = corners[corner][1];
    }

    unsigned char pixels[16 * 16 * 4];
    for (int i = 0; i < 16 * 16; ++i) {
        pixels[4 * i] = (unsigned char)(i * 7);
        pixels[4 * i + 1] = (unsigned char)(i * 3);
        pixels[4 * i + 2] = 200;
        pixels[4 * i + 3] = (unsigned char)(128 + i % 128);
    }
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, Width, Height, 0, -1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);

    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (;;) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(0.8f, 0.6f, 1, 0.75f);
        int first = 0;
        for (int i = 0; i < draws; ++i) {
            const int count = vertices / draws + (i < vertices % draws);
            /* Each draw points at its own vertices, as the client's do. */
            glVertexPointer(2, GL_FLOAT, 0, positions + 2 * first);
            glTexCoordPointer(2, GL_FLOAT, 0, texcoords + 2 * first);
            glDrawArrays(GL_TRIANGLES, 0, count);
            first += count;
        }
        endReferenceFrame(display, window, &deadline);
    }
}
