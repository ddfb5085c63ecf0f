/*
 * Holds a 2D texture whose pixels start in an Image and move to GL when create runs. Until then
 * the object has no GL name, and setters just record flags, which the upload later turns into
 * filter and wrap state. Once a name exists, changes to smoothing and repeat are carried to the
 * main thread. Per-name version counters, together with an optional owner that is told of changes
 * and releases, let holders of copies notice that a name has new contents or has been let go.
 */
#include "graphics/texture.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <GL/glew.h>

#include <absl/container/flat_hash_map.h>

#include "core/logger.h"
#include "core/stats.h"
#include "events/eventdispatcher.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/texturebinding.h"
#include "graphics/texturematrices.h"
#include "graphics/textureowner.h"
#include "stdext/thread.h"

namespace {

// Atomic, so textures constructed on different threads still get different ids.
std::atomic<uint32_t> s_nextUniqueId{Texture::FirstUniqueId};
std::atomic<TextureOwner*> s_owner{nullptr};
// Main thread: how often each GL name was let go or had its pixels,
// filter or wrap changed.
absl::flat_hash_map<uint32_t, uint64_t> s_pixelVersions;

void pixelsChanged(uint32_t id)
{
    if (id != 0)
        ++s_pixelVersions[id];
}

struct UploadFormat
{
    GLint internal;
    GLenum pixels;
};

UploadFormat formatFor(int channels, bool compress)
{
    UploadFormat format{GL_R8, 0};
    switch (channels) {
    case 1:
        format = {GL_R8, GL_LUMINANCE};
        break;
    case 2:
        format = {GL_R8, GL_LUMINANCE_ALPHA};
        break;
    case 3:
        format = {GL_RGB, GL_RGB};
        break;
    case 4:
        format = {GL_RGBA, GL_RGBA};
        break;
    default:
        break;
    }
    if (compress)
        format.internal = GL_COMPRESSED_RGBA;
    return format;
}

void uploadLevel(const uint8_t* pixels, const Size& size, int level, int channels, bool compress)
{
    const UploadFormat format = formatFor(channels, compress);
    // Rows of 1 and 3 bytes a pixel are not padded to four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, level, format.internal, size.width(), size.height(), 0, format.pixels,
                 GL_UNSIGNED_BYTE, pixels);
}

} // namespace

Texture::Texture() : m_uniqueId(s_nextUniqueId.fetch_add(1))
{
    updateHash();
    g_stats.addTexture();
}

// Creates the GL texture at once, so it must run where the GL context is current. The null pixel
// pointer reserves RGBA storage with undefined contents. A size that is refused leaves the object
// without a GL name.
Texture::Texture(const Size& size) : Texture()
{
    if (!setupSize(size))
        return;
    createTexture();
    bind();
    uploadLevel(nullptr, size, 0, 4, false);
    setupWrap();
    setupFilters();
}

// Makes no GL call: the image and flags are kept until create uploads them.
Texture::Texture(const ImagePtr& image, bool buildMipmaps, bool compress) : Texture()
{
    m_image = image;
    setFlag(BuildMipmaps, buildMipmaps);
    setFlag(Compress, compress);
    if (image)
        setupSize(image->getSize());
}

Texture::~Texture()
{
    g_stats.removeTexture();
    if (m_id != 0 && g_graphics.isInitialized()) {
        // The name is copied because the event may run after this object is gone.
        const GLuint id = m_id;
        // The owner forgets the name before GL may hand it out again.
        g_mainDispatcher.addEvent([id] {
            if (!g_graphics.isInitialized())
                return;
            if (TextureOwner* owner = s_owner.load(std::memory_order_acquire))
                owner->textureReleased(id);
            pixelsChanged(id);
            glDeleteTextures(1, &id);
            texturebinding::deleted(id);
        });
    }
    m_image.reset();
}

void Texture::setOwner(TextureOwner* owner)
{
    s_owner.store(owner, std::memory_order_release);
}

// A name with no recorded change gives 0. Reading the version again later and comparing shows
// whether a copy of the pixels is out of date.
uint64_t Texture::getPixelVersion(uint32_t textureId)
{
    const auto found = s_pixelVersions.find(textureId);
    return found == s_pixelVersions.end() ? 0 : found->second;
}

void Texture::notifyChanged()
{
    if (m_id == 0)
        return;
    pixelsChanged(m_id);
    if (TextureOwner* owner = s_owner.load(std::memory_order_acquire))
        owner->textureChanged(m_id);
}

// Keyed by the GL name once there is one, else by the unique id, so the hash changes when
// createTexture assigns a name. With m_id 0 the unique id is mixed; with m_id 7 the key is 7.
void Texture::updateHash()
{
    const uint32_t id = m_id;
    const uint64_t key = id != 0 ? id : m_uniqueId;
    const uint64_t mixed = key * 0xff51afd7ed558ccdull;
    m_hash = mixed ^ (mixed >> 33);
}

void Texture::onMainThread(std::function<void(Texture&)> work)
{
    if (stdext::getThreadId() == g_mainThreadId) {
        work(*this);
        return;
    }
    // The event holds a weak pointer, so waiting work does not keep the texture alive and is
    // dropped if it has gone. This needs the texture to be owned by a shared pointer.
    g_mainDispatcher.addEvent([weak = weak_from_this(), work = std::move(work)] {
        if (const auto self = weak.lock())
            work(*self);
    });
}

void Texture::create()
{
    if (!m_image)
        return;
    createTexture();
    // Moving the image out makes a second create return early, until updateImage supplies a new
    // one.
    const ImagePtr image = std::move(m_image);
    setupPixels(*image, hasFlag(BuildMipmaps), hasFlag(Compress));
}

void Texture::createTexture()
{
    // A texture created again gives up its old name first, and the version bump marks what was
    // copied under that name as out of date.
    if (m_id != 0 && g_graphics.isInitialized()) {
        const GLuint id = m_id;
        pixelsChanged(id);
        glDeleteTextures(1, &id);
        texturebinding::deleted(id);
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    m_id = id;
    updateHash();
    countNameChange();
}

bool Texture::setupSize(const Size& size)
{
    if (size == m_size)
        return true;
    const int maxSize = g_graphics.getMaxTextureSize();
    // The larger side decides: with a limit of 4096, an image of 5000x10 is refused. A negative
    // limit turns the check off. On refusal the old size and matrix stay.
    if (maxSize >= 0 && std::max(size.width(), size.height()) > maxSize) {
        g_logger.error("loading texture with size {}x{} failed, the maximum size allowed by the graphics card is "
                       "{}x{}, to prevent crashes the texture will be displayed as a blank texture",
                       size.width(), size.height(), maxSize, maxSize);
        return false;
    }
    m_size = size;
    // The matrix id depends on both the size and the upside-down flag, so setUpsideDown has to
    // fetch it again too.
    m_transformMatrixId = g_textureMatrices.getMatrixId(size, isUpsideDown());
    return true;
}

void Texture::setUpsideDown(bool upsideDown)
{
    if (upsideDown == isUpsideDown())
        return;
    setFlag(UpsideDown, upsideDown);
    m_transformMatrixId = g_textureMatrices.getMatrixId(m_size, upsideDown);
}

void Texture::setupPixels(Image& image, bool buildMipmaps, bool compress)
{
    if (!setupSize(image.getSize()))
        return;
    bind();
    uploadLevel(image.getPixelData(), image.getSize(), 0, image.getBpp(), compress);
    if (buildMipmaps) {
        int level = 0;
        // nextMipmap changes the image in place, so its pixels and size are read anew for levels
        // 1, 2 and so on, until it returns false.
        while (image.nextMipmap())
            uploadLevel(image.getPixelData(), image.getSize(), ++level, image.getBpp(), compress);
        setFlag(HasMipmaps, true);
    }
    setupWrap();
    setupFilters();
}

// Uploads nothing itself; the next create does. The image is stored even when its size is refused,
// and a null image clears the stored one and returns false.
bool Texture::updateImage(const ImagePtr& image)
{
    m_image = image;
    return image && setupSize(image->getSize());
}

void Texture::uploadPixels(const uint8_t* pixels, int level, int channels, bool compress)
{
    pixelsChanged(m_id);
    bind();
    uploadLevel(pixels, m_size, level, channels, compress);
}

void Texture::bind()
{
    if (m_id == 0)
        return;
    texturebinding::bind(m_id);
}

void Texture::buildHardwareMipmaps()
{
    // GLEW exposes this function as a pointer, which is null when the driver lacks it.
    if (hasMipmaps() || !glGenerateMipmap)
        return;
    // The flag is set before setupFilters, which reads it to choose a mipmap filter.
    setFlag(HasMipmaps, true);
    bind();
    setupFilters();
    glGenerateMipmap(GL_TEXTURE_2D);
}

void Texture::setSmooth(bool smooth)
{
    if (smooth == isSmooth())
        return;
    setFlag(Smooth, smooth);
    // Without a GL name the flag is enough, since the filters are set from it at upload.
    if (m_id == 0)
        return;
    if (canCacheInAtlas()) {
        // Placed again under the new filter at the next replay; the GL
        // filters stay, since the atlas copy is what gets drawn. The copies
        // are let go on the main thread, where the atlases live.
        onMainThread([](Texture& texture) { texture.notifyChanged(); });
        return;
    }
    onMainThread([](Texture& texture) {
        pixelsChanged(texture.getId());
        texture.bind();
        texture.setupFilters();
    });
}

void Texture::setRepeat(bool repeat)
{
    if (repeat == isRepeat())
        return;
    setFlag(Repeat, repeat);
    if (m_id == 0)
        return;
    onMainThread([](Texture& texture) {
        pixelsChanged(texture.getId());
        texture.bind();
        texture.setupWrap();
    });
}

void Texture::allowAtlasCache()
{
    // Smoothing is switched off before the atlas flag is set, so that a smooth texture's own GL
    // filters can go to nearest first. Restoring it afterwards runs with the flag on. For a
    // texture that is not smooth, both calls return at once.
    const bool smooth = isSmooth();
    if (smooth)
        setSmooth(false);
    setFlag(AtlasCacheAllowed, true);
    setSmooth(smooth);
    countNameChange();
}

// Works on whichever texture is bound, so callers bind first. A mipmap filter is chosen just when
// the levels exist, because GL treats a texture with missing levels as incomplete. Magnification
// has no mipmap modes.
void Texture::setupFilters()
{
    if (m_id == 0)
        return;
    const bool mipmaps = hasMipmaps();
    GLint minFilter;
    GLint magFilter;
    if (isSmooth()) {
        minFilter = mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
        magFilter = GL_LINEAR;
    } else {
        minFilter = mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        magFilter = GL_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

void Texture::setupWrap()
{
    const GLint mode = isRepeat() ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}
