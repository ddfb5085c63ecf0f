/*
 * Defines the one counter behind g_glCalls, bound without run-time initialisation.
 */
#include "graphics/glcallcounter.h"

#include "core/global.h"

namespace
{
    Global<GLCallCounter> s_glCalls;
}

constinit GLCallCounter& g_glCalls = s_glCalls.object;
