#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/textureowner.h"

class TextureAtlas;
using TextureAtlasPtr = std::shared_ptr<TextureAtlas>;

// The draw pools' texture atlases: the map's and the one the other pools
// share. As the textures' owner it takes a texture out of every atlas when
// its GL name goes or its pixels or filter change, so no atlas goes on
// drawing an old copy. Main thread.
class AtlasRegistry final : public TextureOwner
{
public:
    // Makes the atlases of the configured sizes and becomes the textures' owner.
    void init();
    void terminate();

    // Null when the configuration gives the atlas no size.
    const TextureAtlasPtr& getMapAtlas() const { return m_map; }
    const TextureAtlasPtr& getForegroundAtlas() const { return m_foreground; }

    // The GL name leaves every atlas.
    void removeTexture(uint32_t textureId);
    void textureReleased(uint32_t textureId) override { removeTexture(textureId); }
    void textureChanged(uint32_t textureId) override { removeTexture(textureId); }

    // The map's and the user interface's atlas statistics.
    std::string getStats() const;

private:
    TextureAtlasPtr m_map;
    TextureAtlasPtr m_foreground;
};
