#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/timer.h"
#include "graphics/declarations.h"
#include "stdext/geometry.h"

class TextureOwner;

// One OpenGL texture: a GL name with its size, flags and coordinate matrix.
// Made on any thread; the GL object exists only once the main thread has
// called create(), which uploads the pending image. The recording side
// reads its size, matrix and flags without touching GL; its GL name, hash
// and flags are atomic, as the main thread sets them meanwhile. What keeps
// copies of its pixels hears of its end and of its changes through its
// owner.
class Texture : public std::enable_shared_from_this<Texture>
{
public:
    static constexpr uint16_t HasMipmaps = 0x01;
    static constexpr uint16_t Smooth = 0x02;
    static constexpr uint16_t UpsideDown = 0x04;
    static constexpr uint16_t Repeat = 0x08;
    static constexpr uint16_t Compress = 0x10;
    static constexpr uint16_t BuildMipmaps = 0x20;
    static constexpr uint16_t AtlasCacheAllowed = 0x40;
    // The first texture of the process gets this identifier.
    static constexpr uint32_t FirstUniqueId = 65535;

    // No size, no pixels, no GL object.
    Texture();
    // An empty render target with storage; main thread only.
    explicit Texture(const Size& size);
    // Keeps the image until create() uploads it; any thread.
    explicit Texture(const ImagePtr& image, bool buildMipmaps = false, bool compress = false);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Main thread: the one owner every texture tells (null for none).
    static void setOwner(TextureOwner* owner);
    // Main thread: how often the GL name was let go or had its pixels
    // replaced or changed or its filter or wrap changed, so that a picture
    // drawn from it can tell it may be stale.
    static uint64_t getPixelVersion(uint32_t textureId);
    // Any thread: counts the changes of any texture's GL name (and so its
    // hash) and of its leave to be cached in an atlas, so that what was
    // worked out from them can tell it is out of date.
    static uint64_t getNameRevision() { return s_nameRevision.load(std::memory_order_acquire); }

    // Main thread: uploads the pending image, if any (called before every use).
    virtual void create();
    // Main thread: GL's own mipmap chain, once.
    virtual void buildHardwareMipmaps();
    // Any thread; GL state changes on the main thread.
    virtual void setSmooth(bool smooth);
    virtual void setRepeat(bool repeat);
    virtual bool isAnimatedTexture() const { return false; }
    virtual void allowAtlasCache();
    // Animated textures advance here; a plain one has a single frame.
    virtual void updateAnimation() {}

    void setUpsideDown(bool upsideDown);
    // False (logged) when a side exceeds the GL maximum; nothing changes then.
    bool setupSize(const Size& size);
    // Main thread: uploads the image as level 0 and, when asked, each
    // halved level after it; the image ends as the smallest level.
    void setupPixels(Image& image, bool buildMipmaps, bool compress);
    // Replaces the pending image; the next create() uploads it.
    bool updateImage(const ImagePtr& image);
    // Main thread: raw bytes of the texture's size as one level.
    void uploadPixels(const uint8_t* pixels, int level, int channels, bool compress);
    void bind();

    uint32_t getId() const { return m_id; }
    uint32_t getUniqueId() const { return m_uniqueId; }
    uint64_t getHash() const { return m_hash; }
    const Size& getSize() const { return m_size; }
    int getWidth() const { return m_size.width(); }
    int getHeight() const { return m_size.height(); }
    uint16_t getTransformMatrixId() const { return m_transformMatrixId; }
    int64_t getTime() const { return m_time; }
    void setTime(int64_t time) { m_time = time; }
    Timer& getLastUseTimer() { return m_lastUse; }
    bool hasImage() const { return m_image != nullptr; }
    uint16_t getFlags() const { return m_flags; }
    bool hasMipmaps() const { return hasFlag(HasMipmaps); }
    bool isSmooth() const { return hasFlag(Smooth); }
    bool isUpsideDown() const { return hasFlag(UpsideDown); }
    bool isRepeat() const { return hasFlag(Repeat); }
    bool canCacheInAtlas() const { return hasFlag(AtlasCacheAllowed); }
    // Main thread: new pixels were uploaded or the filter changed; the
    // owner lets its copies of the old texture go.
    void notifyChanged();

protected:
    bool hasFlag(uint16_t flag) const { return (m_flags & flag) != 0; }
    void setFlag(uint16_t flag, bool on)
    {
        if (on)
            m_flags.fetch_or(flag);
        else
            m_flags.fetch_and(static_cast<uint16_t>(~flag));
    }
    // Runs the GL work now on the main thread, else posts it there for as
    // long as the texture lives.
    void onMainThread(std::function<void(Texture&)> work);
    void createTexture();
    void setupFilters();
    void setupWrap();
    void updateHash();
    static void countNameChange() { s_nameRevision.fetch_add(1, std::memory_order_acq_rel); }
    inline static std::atomic<uint64_t> s_nameRevision{1};

    uint32_t m_uniqueId;
    std::atomic<uint32_t> m_id{0};
    int64_t m_time{0};
    std::atomic<uint64_t> m_hash{0};
    Size m_size{-1, -1};
    Timer m_lastUse;
    uint16_t m_transformMatrixId{0};
    ImagePtr m_image;
    std::atomic<uint16_t> m_flags{0};
};
