/*
 * Builds the two atlases from the configured sizes and passes texture removals on to whichever of
 * them exist. init() registers the owner once the atlases are made, and terminate() withdraws it
 * before dropping them, so notices do not arrive halfway. A disabled atlas is a null pointer
 * throughout.
 */
#include "graphics/atlasregistry.h"

#include "graphics/graphics.h"
#include "graphics/texture.h"
#include "graphics/textureatlas.h"
#include "settings/configmanager.h"

namespace {

// A configured side: 0 takes the GL maximum; not positive as a signed
// 16-bit number means no atlas.
TextureAtlasPtr makeAtlas(int type, uint16_t configured, bool withLinearLayers)
{
    // The cast makes large settings negative: 40000 becomes -25536, which the test below turns
    // into no atlas.
    int size = static_cast<int16_t>(configured);
    if (size == 0)
        size = static_cast<int16_t>(g_graphics.getMaxTextureSize());
    if (size <= 0)
        return nullptr;
    return std::make_shared<TextureAtlas>(type, size, withLinearLayers);
}

std::string statsOf(const TextureAtlasPtr& atlas)
{
    return atlas ? atlas->getStats() : "disabled";
}

} // namespace

void AtlasRegistry::init()
{
    m_map = makeAtlas(0, g_configs.getMapAtlasSize(), false);
    m_foreground = makeAtlas(1, g_configs.getForegroundAtlasSize(), true);
    Texture::setOwner(this);
}

void AtlasRegistry::terminate()
{
    Texture::setOwner(nullptr);
    m_map.reset();
    m_foreground.reset();
}

void AtlasRegistry::removeTexture(uint32_t textureId)
{
    for (TextureAtlas* atlas : {m_map.get(), m_foreground.get()}) {
        if (atlas)
            atlas->removeTexture(textureId);
    }
}

std::string AtlasRegistry::getStats() const
{
    return "map=" + statsOf(m_map) + " fg=" + statsOf(m_foreground);
}
