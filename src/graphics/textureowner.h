#pragma once

#include <cstdint>

// The one object textures tell of their GL name going and of a change that
// makes copies of their pixels stale (new pixels, a new filter), so that
// nothing goes on drawing an old copy. Installed with Texture::setOwner;
// called on the main thread.
class TextureOwner
{
public:
    // Before the GL name is freed and may be handed out again.
    virtual void textureReleased(uint32_t textureId) = 0;
    // The texture is drawn with other pixels or another filter from now on.
    virtual void textureChanged(uint32_t textureId) = 0;

protected:
    ~TextureOwner() = default;
};
