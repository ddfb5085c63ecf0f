#include "graphics/texture.h"

#include "core/stats.h"

Texture::Texture()
{
    g_stats.addTexture();
}

Texture::~Texture()
{
    g_stats.removeTexture();
}
