#pragma once

#include <cstdint>

// The 2D texture bound on the GL context's first texture unit, as the
// painter and the textures that bind themselves (uploads, filter and wrap
// changes, new render targets) leave it; main thread. The painter compares
// with it, so a draw never uses a texture bound behind its back.
namespace texturebinding {

void bind(uint32_t textureId);
uint32_t bound();
// GL unbinds a texture it deletes; call after glDeleteTextures.
void deleted(uint32_t textureId);

} // namespace texturebinding
