/*
 * Holds the one TextSources object that g_textSources refers to.
 */
#include "world/textsources.h"

#include "core/global.h"

namespace {
Global<TextSources> s_textSources;
}
TextSources& g_textSources = s_textSources.object;
