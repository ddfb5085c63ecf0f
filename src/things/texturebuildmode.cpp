/*
 * Decides whether textures and sprites are read on worker threads: the stored setting or the
 * client version is enough, so turning the setting off does not override the version.
 */
#include "things/texturebuildmode.h"

#include <atomic>

#include "features/gamefeatures.h"

namespace {
std::atomic<bool> s_asyncSetting{false};
}

bool texturebuildmode::isAsyncRequired()
{
    return g_gameFeatures.getClientVersion() >= AsyncClientVersion && !g_gameFeatures.getFeature(GameFeatures::FeatureSyncTextures);
}

bool texturebuildmode::isAsync()
{
    return s_asyncSetting.load(std::memory_order_relaxed) || isAsyncRequired();
}

void texturebuildmode::setAsyncSetting(bool enabled)
{
    s_asyncSetting.store(enabled, std::memory_order_relaxed);
}
