/*
 * Packs textures into atlas layers by splitting free rectangles, and draws the copies in later,
 * together. addTexture() first takes over a retired place of exactly the texture's size, else cuts
 * one from the smallest free area that fits, opening a new layer when none does; the region can be
 * looked up at once but is not ready. flush() then draws what each layer has queued and marks it
 * ready. removeTexture() retires a place without joining it to the free rectangles again, so space
 * once given out stays cut to that size.
 */
#include "graphics/textureatlas.h"

#include <GL/glew.h>

#include <algorithm>
#include <fmt/format.h>

#include "graphics/coordsbuffer.h"
#include "graphics/framebuffer.h"
#include "graphics/painter.h"
#include "graphics/texture.h"
#include "settings/configmanager.h"

namespace {

// Linear copies keep this border of their own edge pixels on every side,
// so that filtering at an edge never reads a neighbour.
constexpr int LinearBorder = 2;
// A texture may take at most this share of a layer.
constexpr float MaxAreaShare = 0.35f;
// Compared with the padded side: a linear texture 4 pixels wide passes (4 + 2 * 2 = 8), a nearest
// one of 7 does not.
constexpr int MinSide = 8;

size_t setIndex(bool smooth)
{
    return smooth ? 1 : 0;
}

void drawCopy(const AtlasRegion& region, const Rect& dest, const Rect& src)
{
    CoordsBuffer coords;
    coords.addRect(dest, src);
    g_painter.setTexture(region.textureId, region.transformMatrixId);
    g_painter.drawCoords(coords, Painter::TriangleStrip);
}

} // namespace

// Regions that compare equal are the same rectangle: addFree() admits no empty ones, so equal area
// and width imply equal height. The sets therefore lose no region as a supposed duplicate.
bool TextureAtlas::FreeRegion::operator<(const FreeRegion& o) const
{
    const auto key = [](const FreeRegion& r) { return std::make_tuple(r.layer, r.area(), r.y, r.x, r.width); };
    return key(*this) < key(o);
}

// m_height copies m_width, so m_width must stay declared before it. Without linear layers the
// linear set starts empty, and addTexture() makes its first layer when a smooth texture comes.
TextureAtlas::TextureAtlas(int type, int size, bool withLinearLayers)
    : m_type(type), m_width(std::min<int>(size, g_configs.getMaxAtlasSize())), m_height(m_width)
{
    createNewLayer(false);
    if (withLinearLayers)
        createNewLayer(true);
}

TextureAtlas::~TextureAtlas() = default;

bool TextureAtlas::canAdd(const Texture& texture) const
{
    const int pad = texture.isSmooth() ? 2 * LinearBorder : 0;
    const int width = texture.getWidth() + pad;
    const int height = texture.getHeight() + pad;
    if (width < MinSide || height < MinSide || width > m_width || height > m_height)
        return false;
    // For a side of 1024 the limit is 367001 pixels: a nearest texture of 605x605 (366025) fits,
    // one of 606x606 (367236) does not. A linear one reaches that bound 4 pixels earlier, at 602.
    const auto limit = static_cast<int64_t>(static_cast<float>(m_width) * static_cast<float>(m_height) * MaxAreaShare);
    return static_cast<int64_t>(width) * height <= limit;
}

void TextureAtlas::addTexture(Texture& texture)
{
    if (!canAdd(texture) || texture.getId() == 0)
        return;
    const uint32_t id = texture.getId();
    if (m_cached.contains(id))
        return;
    const bool smooth = texture.isSmooth();
    LayerSet& set = m_layerSets[setIndex(smooth)];
    const int w = texture.getWidth();
    const int h = texture.getHeight();

    std::unique_ptr<AtlasRegion> region;
    // Keyed by the size without border; as the set fixes the border, an equal size means an equal
    // padded place. Position, layer and atlasTexture stay as they were, and only the fields set at
    // the end change.
    if (const auto it = set.inactive.find(std::make_pair(w, h)); it != set.inactive.end() && !it->second.empty()) {
        region = std::move(it->second.back());
        it->second.pop_back();
    } else {
        const int border = smooth ? LinearBorder : 0;
        const int paddedWidth = w + 2 * border;
        const int paddedHeight = h + 2 * border;
        const FreeRegion* found = findFree(set, paddedWidth, paddedHeight);
        if (!found) {
            // An empty layer takes whatever canAdd() let through, so the second search finds a
            // place.
            createNewLayer(smooth);
            found = findFree(set, paddedWidth, paddedHeight);
        }
        // Copied, because takeFree() erases the set element that `found` points to.
        const FreeRegion place = *found;
        takeFree(set, place);
        // Storage has to exist before the layer's texture is stored in atlasTexture below.
        allocateLayer(set.layers[place.layer]);
        // What is left becomes three rectangles: right, below and corner. A 64x32 copy at the
        // origin of an empty 1024x1024 layer leaves 960x32 at (64,0), 64x992 at (0,32) and 960x992
        // at (64,32).
        addFree(set, {place.x + paddedWidth, place.y, place.width - paddedWidth, paddedHeight, place.layer});
        addFree(set, {place.x, place.y + paddedHeight, paddedWidth, place.height - paddedHeight, place.layer});
        addFree(set, {place.x + paddedWidth, place.y + paddedHeight, place.width - paddedWidth,
                      place.height - paddedHeight, place.layer});

        region = std::make_unique<AtlasRegion>();
        region->x = static_cast<uint16_t>(place.x + border);
        region->y = static_cast<uint16_t>(place.y + border);
        region->layer = static_cast<uint8_t>(place.layer);
        region->width = static_cast<uint16_t>(w);
        region->height = static_cast<uint16_t>(h);
        region->atlasTexture = set.layers[place.layer].frameBuffer->getTexture().get();
    }
    region->textureId = id;
    region->transformMatrixId = texture.getTransformMatrixId();
    region->ready.store(false, std::memory_order_release);
    // The queue and the lookup table hold bare pointers to a region that m_cached owns; moving its
    // unique_ptr between containers does not change the region's address.
    set.layers[region->layer].waiting.push_back(region.get());
    m_regions.set(id, region.get());
    m_cached.emplace(id, std::move(region));
    m_revision.fetch_add(1, std::memory_order_acq_rel);
}

void TextureAtlas::removeTexture(uint32_t textureId)
{
    const auto it = m_cached.find(textureId);
    if (it == m_cached.end())
        return;
    // Moved out before the entry is erased, which would otherwise destroy the region. It ends in
    // the inactive list, so a pointer handed out by findRegion() earlier still points to a living
    // object.
    std::unique_ptr<AtlasRegion> region = std::move(it->second);
    m_cached.erase(it);
    m_regions.set(textureId, nullptr);
    region->ready.store(false, std::memory_order_release);
    m_revision.fetch_add(1, std::memory_order_acq_rel);
    // Back to the layers it lies in: a texture destroyed before its filter
    // change reached the main thread has the new filter already, and a
    // texture of that filter must not be copied into a layer of the other one.
    const bool inLinearLayers =
        std::any_of(m_layerSets[1].layers.begin(), m_layerSets[1].layers.end(),
                    [&](const Layer& layer) { return layer.frameBuffer->getTexture().get() == region->atlasTexture; });
    LayerSet& set = m_layerSets[setIndex(inLinearLayers)];
    // A copy still queued would be drawn from a texture that is gone.
    for (Layer& layer : set.layers)
        std::erase(layer.waiting, region.get());
    set.inactive[std::make_pair(static_cast<int>(region->width), static_cast<int>(region->height))].push_back(
        std::move(region));
}

void TextureAtlas::flush()
{
    for (Layer& layer : m_layerSets[0].layers)
        flushLayer(layer, 0);
    for (Layer& layer : m_layerSets[1].layers)
        flushLayer(layer, LinearBorder);
}

void TextureAtlas::flushLayer(Layer& layer, int pad)
{
    if (layer.waiting.empty())
        return;
    layer.frameBuffer->bind();
    g_painter.resetState();
    g_painter.setAlphaWriting(true);
    // With blending off the copy takes the texture's own colours and alpha instead of mixing them
    // with the cleared ground.
    glDisable(GL_BLEND);
    for (AtlasRegion* region : layer.waiting) {
        const int w = region->width;
        const int h = region->height;
        // The region's position lies inside the border: a 32x32 linear copy at (2,2) clears and
        // fills 36x36 from (0,0).
        const Rect padded(region->x - pad, region->y - pad, w + 2 * pad, h + 2 * pad);
        g_painter.clearRect(Color::alpha, padded);
        // The edge pixels stretch into the border under the texture's own wrap.
        if (pad > 0)
            drawCopy(*region, padded, Rect::fromEdges(-pad, -pad, w - 1 + pad, h - 1 + pad));
        drawCopy(*region, Rect(region->x, region->y, w, h), Rect(0, 0, w, h));
        // Set after the draw calls, and the revision raised after that, so a thread that reads the
        // new revision also finds the region ready.
        region->ready.store(true, std::memory_order_release);
        m_revision.fetch_add(1, std::memory_order_acq_rel);
    }
    glEnable(GL_BLEND);
    layer.waiting.clear();
    layer.frameBuffer->release();
}

void TextureAtlas::createNewLayer(bool smooth)
{
    LayerSet& set = m_layerSets[setIndex(smooth)];
    auto frameBuffer = std::make_shared<FrameBuffer>();
    frameBuffer->setSmooth(smooth);
    // The copies are drawn into place; the rest of the layer stays as it is.
    frameBuffer->setClearOnBind(false);
    set.layers.push_back({std::move(frameBuffer), {}});
    addFree(set, {0, 0, m_width, m_height, static_cast<int>(set.layers.size() - 1)});
}

void TextureAtlas::allocateLayer(Layer& layer)
{
    // A large layer is memory of its side squared: a client that never
    // draws the map never pays for the map's.
    if (!layer.frameBuffer->isValid())
        layer.frameBuffer->resize(Size(m_width, m_height));
}

void TextureAtlas::addFree(LayerSet& set, const FreeRegion& region)
{
    // A copy as wide or as high as the place it was cut from leaves strips of zero size.
    if (region.width <= 0 || region.height <= 0)
        return;
    // Both containers hold the same regions; takeFree() has to undo both insertions.
    set.freeRegions.insert(region);
    set.freeByArea[region.area()].insert(region);
}

void TextureAtlas::takeFree(LayerSet& set, const FreeRegion& region)
{
    set.freeRegions.erase(region);
    const auto it = set.freeByArea.find(region.area());
    if (it == set.freeByArea.end())
        return;
    it->second.erase(region);
    if (it->second.empty())
        set.freeByArea.erase(it);
}

const TextureAtlas::FreeRegion* TextureAtlas::findFree(const LayerSet& set, int width, int height) const
{
    // Smaller areas cannot fit, so the search starts at the needed one. Enough area is not enough
    // by itself: for 36x36 (1296) a strip of 1024x8 (8192) is passed over for its height.
    for (auto it = set.freeByArea.lower_bound(width * height); it != set.freeByArea.end(); ++it) {
        for (const FreeRegion& region : it->second) {
            if (region.width >= width && region.height >= height)
                return &region;
        }
    }
    return nullptr;
}

std::shared_ptr<FrameBuffer> TextureAtlas::getLayer(bool smooth, size_t layer) const
{
    const auto& layers = m_layerSets[setIndex(smooth)].layers;
    return layer < layers.size() ? layers[layer].frameBuffer : nullptr;
}

std::vector<TextureAtlas::FreeRegion> TextureAtlas::getFreeRegions(bool smooth) const
{
    const auto& free = m_layerSets[setIndex(smooth)].freeRegions;
    return {free.begin(), free.end()};
}

// `textures` counts the copies still queued, and `inactive` the different sizes in that map,
// including sizes whose list has been emptied by reuse.
std::string TextureAtlas::getStats() const
{
    std::string stats = fmt::format("size={}x{} cached={}", m_width, m_height, m_cached.size());
    for (const bool smooth : {false, true}) {
        const LayerSet& set = m_layerSets[setIndex(smooth)];
        size_t waiting = 0;
        for (const Layer& layer : set.layers)
            waiting += layer.waiting.size();
        stats += fmt::format(" | {}:layers={} textures={} free={} inactive={}", smooth ? "linear" : "nearest",
                             set.layers.size(), waiting, set.freeRegions.size(), set.inactive.size());
    }
    return stats;
}
