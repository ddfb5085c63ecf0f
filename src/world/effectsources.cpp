/*
 * Defines the one object behind g_effectSources, which starts with no callbacks installed.
 */
#include "world/effectsources.h"

#include "core/global.h"

namespace {
Global<EffectSources> s_effectSources;
}
EffectSources& g_effectSources = s_effectSources.object;
