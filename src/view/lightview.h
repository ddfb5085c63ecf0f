#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/coordsbuffer.h"
#include "lua/luaobject.h"
#include "stdext/color.h"
#include "stdext/geometry.h"
#include "things/lightreceiver.h"

class DrawPool;
class Texture;
using TexturePtr = std::shared_ptr<Texture>;

// One light of the frame: its reach in tiles, palette colour, centre in
// frame-buffer pixels and the pool's opacity when it was added.
struct LightSource
{
    uint8_t intensity{0};
    uint8_t color{0};
    int32_t x{0};
    int32_t y{0};
    float brightness{1.f};
};

// The light map of one map view: one texel per visible tile, the ambient
// light raised per channel by the sources near the tile. The light pool's
// recording thread fills the sources, computes the back buffer when the
// frame's light state changed and swaps it to the front under the pool's
// lock; the main thread uploads the front buffer at replay and multiplies
// the map by it.
class LightView : public LuaObject, public LightReceiver
{
public:
    // Posts the creation of the texture to the main thread.
    explicit LightView(const Size& size);
    ~LightView() override;

    // Logic thread. Nothing before the texture exists or when neither
    // value changed.
    void resize(const Size& tiles, uint16_t tileSize);
    void setAmbientLight(const Light& light);
    bool isActive() const { return m_active.load(std::memory_order_relaxed); }
    const Color& getAmbientColor() const { return m_ambientColor; }
    const Size& getMapSize() const { return m_mapSize; }
    uint16_t getTileSize() const { return m_tileSize; }
    bool isPoolEnabled() const;
    void setPoolEnabled(bool enabled);

    // The light pool's recording thread.
    // Empties the sources and lets every cell take light from the first.
    void resetSources();
    void addLightSource(const Point& center, const Light& light, float brightness) override;
    // The cell under the point ignores the sources added so far.
    void blockLightAt(const Point& point);
    void updateLightMap();
    // Recomputes the map when the frame's light state changed and queues
    // its upload and the multiplying quad over `dest`.
    void draw(const Rect& dest, const Rect& src);

    const std::vector<LightSource>& getSources() const { return m_sources; }
    // RGBA per cell, row-major: what updateLightMap wrote last, until a
    // draw swaps it to the front.
    const std::vector<uint8_t>& getBackBuffer() const { return m_pixels[m_back]; }
    // How often draw found the light state changed.
    uint64_t getLightMapUpdates() const { return m_updates; }
    // Main thread, once the creation ran.
    const TexturePtr& getTexture() const;

private:
    struct Gpu;

    // Main thread, at replay.
    void upload();
    // The tile size is the recording's: a resize may come in on the logic
    // thread while the main thread replays the frame before it.
    void updateCoords(const Rect& dest, const Rect& src, uint16_t tileSize);
    void drawQuad();

    // Read by the tile collection's workers while the logic thread sets it.
    std::atomic<bool> m_active{false};
    Size m_mapSize{-1, -1};
    uint16_t m_tileSize{32};
    Color m_ambientColor{Color::white};
    // Main thread: what the quad's coordinates were made for.
    Rect m_destRect{0, 0, -1, -1};
    Rect m_srcRect{0, 0, -1, -1};
    uint16_t m_coordsTileSize{0};
    CoordsBuffer m_coords;
    std::shared_ptr<Gpu> m_gpu;
    std::vector<size_t> m_cellStart;
    std::vector<LightSource> m_sources;
    // Each source's colour as read once per light map.
    std::vector<Color> m_sourceColors;
    std::vector<uint8_t> m_pixels[2];
    // The front buffer's size, read with it by the main thread.
    Size m_frontSize{-1, -1};
    uint8_t m_back{0};
    uint64_t m_updates{0};
};

using LightViewPtr = std::shared_ptr<LightView>;
