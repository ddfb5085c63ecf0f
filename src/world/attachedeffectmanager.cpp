/*
 * Keeps one template per id and hands out clones of it. Registration returns the stored template
 * itself, so settings made on that pointer afterwards shape later clones but not those already
 * given out. Failures are logged and reported as null, which callers have to expect.
 */
#include "world/attachedeffectmanager.h"

#include "core/global.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"
#include "things/thingtypemanager.h"
#include "world/attachedeffect.h"

namespace {
Global<AttachedEffectManager> s_attachedEffects;
}
AttachedEffectManager& g_attachedEffects = s_attachedEffects.object;

bool AttachedEffectManager::isFree(uint16_t id, const std::string& name, const char* operation) const
{
    if (!m_effects.contains(id))
        return true;
    g_logger.error("AttachedEffectManager::{}({}, {}): has already been registered.", operation, id, name);
    return false;
}

// Callers must have asked isFree() first: emplace keeps an existing entry, and the returned effect
// would then not be the stored one.
AttachedEffectPtr AttachedEffectManager::add(uint16_t id, const std::string& name)
{
    auto effect = std::make_shared<AttachedEffect>();
    effect->m_id = id;
    effect->m_name = name;
    m_effects.emplace(id, effect);
    return effect;
}

// The thing id is not checked here; getById() checks it against the types listed at the time of
// the request.
AttachedEffectPtr AttachedEffectManager::registerByThing(uint16_t id, const std::string& name, uint16_t thingId,
                                                         ThingCategory category)
{
    if (!isFree(id, name, "registerByThing"))
        return nullptr;
    auto effect = add(id, name);
    effect->m_thingId = thingId;
    effect->m_category = category;
    return effect;
}

AttachedEffectPtr AttachedEffectManager::registerByImage(uint16_t id, const std::string& name,
                                                         const std::string& path, bool smooth)
{
    if (!isFree(id, name, "registerByImage"))
        return nullptr;
    // The resolved name serves only to test that the file exists. The template keeps the path as
    // given, and clone() loads the image from it.
    const std::string file = ResourceManager::guessFilePath(g_resources.resolvePath(path), "png");
    if (!g_resources.fileExists(file)) {
        g_logger.error("AttachedEffectManager::registerByImage({}, {}): Texture({}) not found.", id, name, path);
        return nullptr;
    }
    auto effect = add(id, name);
    effect->m_texturePath = path;
    effect->m_smooth = smooth;
    return effect;
}

AttachedEffectPtr AttachedEffectManager::getById(uint16_t id)
{
    const auto it = m_effects.find(id);
    if (it == m_effects.end()) {
        g_logger.error("AttachedEffectManager::getById({}): not found.", id);
        return nullptr;
    }
    const AttachedEffectPtr& effect = it->second;
    const uint16_t thingId = effect->getThingId();
    // Id 0 marks a template without a thing, such as an image, and passes unchecked. The category
    // is tested before it is used to pick a list.
    if (thingId != 0 &&
        (effect->getCategory() >= ThingLastCategory || thingId >= g_things.getThingTypes(effect->getCategory()).size())) {
        g_logger.error("AttachedEffectManager::getById({}): invalid thing with id {}.", id, thingId);
        return nullptr;
    }
    return effect->clone();
}
