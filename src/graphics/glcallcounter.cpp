#include "graphics/glcallcounter.h"

GLCallCounter g_glCalls;
