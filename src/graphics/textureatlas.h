#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "graphics/atlasregiontable.h"
#include "graphics/declarations.h"

class FrameBuffer;

// One texture's copy in an atlas layer. The atlas owns it; the recording
// threads read the position, the size and `ready` only.
struct AtlasRegion
{
    uint32_t textureId{0};
    // Top-left pixel of the copy, inside the border of a linear layer.
    uint16_t x{0};
    uint16_t y{0};
    uint8_t layer{0};
    uint16_t width{0};
    uint16_t height{0};
    uint16_t transformMatrixId{0};
    // The layer's frame-buffer texture; not owned.
    Texture* atlasTexture{nullptr};
    // Set once the copy is drawn into the layer.
    std::atomic<bool> ready{false};

    bool isReady() const { return ready.load(std::memory_order_acquire); }
};

// Copies small textures into a few large frame-buffer textures, its layers,
// so that a draw pool draws many of them from one texture in one batch;
// a layer's texture is made with its first copy.
// Nearest and linear textures go to separate layer sets; a linear copy has
// a 2-pixel border of its own edge pixels. Main thread.
class TextureAtlas
{
public:
    // The side is `size` lowered to the configured maximum atlas size.
    TextureAtlas(int type, int size, bool withLinearLayers);
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // Any thread: whether the texture's size suits this atlas.
    bool canAdd(const Texture& texture) const;
    // Any thread: the region of the texture of that GL name, ready or not;
    // null when the atlas holds none.
    const AtlasRegion* findRegion(uint32_t textureId) const { return m_regions.find(textureId); }
    // Any thread: counts the regions placed, removed and made ready, so
    // that what was worked out from them can tell it is out of date.
    uint64_t getRevision() const { return m_revision.load(std::memory_order_acquire); }
    // Places the texture (it must have its GL name) and queues its copy;
    // the region is ready after the next flush.
    void addTexture(Texture& texture);
    // The GL name leaves the atlas; its region waits for a texture of
    // exactly its size in the layer set it lies in, whatever filter the
    // texture has meanwhile.
    void removeTexture(uint32_t textureId);
    // Draws every queued copy into its layer.
    void flush();

    std::string getStats() const;

    int getType() const { return m_type; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    size_t getLayerCount(bool smooth) const { return m_layerSets[smooth ? 1 : 0].layers.size(); }
    // The layer's frame buffer: null for a layer that does not exist, not
    // valid before a copy was placed in it.
    std::shared_ptr<FrameBuffer> getLayer(bool smooth, size_t layer) const;

    // A free rectangle of a layer.
    struct FreeRegion
    {
        int x, y, width, height, layer;

        int area() const { return width * height; }
        // By layer, then area, then y, then x.
        bool operator<(const FreeRegion& o) const;
        bool operator==(const FreeRegion&) const = default;
    };
    // The free rectangles of a layer set in their order.
    std::vector<FreeRegion> getFreeRegions(bool smooth) const;

private:
    struct Layer
    {
        std::shared_ptr<FrameBuffer> frameBuffer;
        std::vector<AtlasRegion*> waiting;
    };
    struct LayerSet
    {
        std::vector<Layer> layers;
        std::set<FreeRegion> freeRegions;
        std::map<int, std::set<FreeRegion>> freeByArea;
        absl::flat_hash_map<std::pair<int, int>, std::vector<std::unique_ptr<AtlasRegion>>> inactive;
    };

    // A layer's storage is made when the first copy is placed in it.
    void createNewLayer(bool smooth);
    void allocateLayer(Layer& layer);
    void addFree(LayerSet& set, const FreeRegion& region);
    void takeFree(LayerSet& set, const FreeRegion& region);
    // The first free rectangle of at least that size, in the set's order by area.
    const FreeRegion* findFree(const LayerSet& set, int width, int height) const;
    void flushLayer(Layer& layer, int pad);

    int m_type;
    int m_width;
    int m_height;
    std::array<LayerSet, 2> m_layerSets;
    absl::flat_hash_map<uint32_t, std::unique_ptr<AtlasRegion>> m_cached;
    AtlasRegionTable m_regions;
    std::atomic<uint64_t> m_revision{1};
};

using TextureAtlasPtr = std::shared_ptr<TextureAtlas>;
