/*
 * Keeps the name last bound through bind() in s_bound, going back to 0 when that texture is
 * deleted.
 */
#include "graphics/texturebinding.h"

#include <GL/glew.h>

namespace {

uint32_t s_bound = 0;

} // namespace

namespace texturebinding {

void bind(uint32_t textureId)
{
    glBindTexture(GL_TEXTURE_2D, textureId);
    s_bound = textureId;
}

uint32_t bound()
{
    return s_bound;
}

void deleted(uint32_t textureId)
{
    if (s_bound == textureId)
        s_bound = 0;
}

} // namespace texturebinding
