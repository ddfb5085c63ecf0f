/*
 * Records draws as batches and replays them on the main thread. add() hashes the current state and
 * puts the geometry into a batch of the same hash or starts a new one. When the frame hash
 * changed, a repaint is due or the pool has no frame buffer, release() hands the batches over
 * under the lock. replay() swaps that frame in and draws it, through the pool's own frame buffer
 * where there is one. resetState() has to run once between recordings, as it turns the frame hash
 * into the one the next is compared with.
 */
#include "graphics/drawpool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolcapture.h"
#include "graphics/drawpoolhash.h"
#include "graphics/framebuffer.h"
#include "graphics/texture.h"
#include "graphics/textureatlas.h"

namespace {

// Elapsed ticks after which a frame that uses a shader program is handed over again although its
// hash is unchanged.
constexpr uint16_t ShaderRefreshDelay = 50;
constexpr int32_t RepaintShiftMillis = 1000;
// The draw order whose list takes the map's actions. addAction() and bindFrameBuffer() must agree
// on it, or a picture's first draw would be looked for in the wrong list.
constexpr size_t MapActionOrder = 2;
// Sizes a temporary buffer depth keeps at most (a widget picture's, a
// creature's outfit, ...).
constexpr size_t MaxTemporarySizes = 8;
// Pictures a pool keeps in buffers of their own at most.
constexpr size_t MaxKeptPictures = 64;
// Replays a kept picture stays kept while it is not drawn: an animation
// that cycles through a few pictures draws each from its buffer when it
// comes back instead of rendering it twice at every change.
constexpr uint64_t KeptPictureIdleReplays = 600;

// The floats of an array, word by word.
uint64_t floatsHash(const VertexArray& array)
{
    // The size seeds the hash; the floats then go in by their bits, so 0.0 and -0.0 count as
    // different.
    uint64_t h = drawpoolhash::number(array.size());
    for (size_t at = 0; at < array.size(); ++at)
        h = (h ^ std::bit_cast<uint32_t>(array.data()[at])) * 0x100000001B3ull;
    return h;
}

} // namespace

// The deleter of a batch's buffer: back to the free list of its pool, emptied but with its
// capacity. The list has no lock of its own, so batches of a living pool are to be destroyed on
// its recording thread.
void CoordsRecycler::operator()(CoordsBuffer* buffer) const
{
    if (pool && pool->isEnabled()) {
        buffer->clear();
        pool->m_freeCoordsBuffers.push_back(buffer);
    } else {
        delete buffer;
    }
}

// What was recorded between the binding of an outermost temporary buffer and its release. The
// actions of both share it: the recording thread fills it until closePicture(), and the replay
// then reads it to decide whether a kept buffer can stand for the draws.
struct DrawPool::TemporaryPicture
{
    // The hash of the draws and their count; their replay can be skipped
    // for a copy of the picture only while it is keepable (draws of one
    // list, no action, no program, no binding inside).
    uint64_t hash{0};
    size_t draws{0};
    bool keepable{true};
    // Its release was recorded (a binding left open is never kept).
    bool closed{false};
    // The shared textures drawn, made (their pending pixels uploaded)
    // before a kept copy is trusted, and the GL names drawn.
    std::vector<TexturePtr> textures;
    std::vector<uint32_t> textureIds;

    // The pixel versions of every texture drawn, folded: a kept copy is
    // trusted while they stay.
    uint64_t pixelVersions() const
    {
        using namespace drawpoolhash;
        uint64_t h = 0;
        for (const TexturePtr& texture : textures) {
            texture->create();
            combine(h, number(texture->getId()));
            combine(h, number(Texture::getPixelVersion(texture->getId())));
        }
        for (const uint32_t id : textureIds) {
            combine(h, number(id));
            combine(h, number(Texture::getPixelVersion(id)));
        }
        return h;
    }
};

// Hash tables of the recording in progress. The buffers in `groups` are owned by the recorded
// batches, so the map has to be emptied before a draw could find a batch that has left the lists;
// resetState() and flush() do so.
struct DrawPool::Lookups
{
    // Hashes already counted in this frame, filled in a pool whose hash state uses the set.
    absl::flat_hash_set<uint64_t> seen;
    // State hash to batch, for a pool that groups its drawings. The draw order is not part of the
    // key.
    absl::flat_hash_map<uint64_t, CoordsBuffer*> groups;
};

DrawPool::DrawPool(DrawPoolType type) : m_type(type), m_lookups(std::make_unique<Lookups>()) {}

DrawPool::~DrawPool()
{
    // Cleared before the lists: the recycler then deletes the buffers of the batches destroyed
    // below instead of putting them on the free list.
    m_enabled.store(false, std::memory_order_release);
    m_atlas.reset();
    m_beforeDraw = nullptr;
    m_afterDraw = nullptr;
    m_frameBuffer.reset();
    for (auto& list : m_objects)
        list.clear();
    m_orderedObjects.clear();
    m_readyObjects.clear();
    m_drawObjects.clear();
    // The free list holds plain pointers that belong to the pool, so they are deleted by hand.
    for (CoordsBuffer* buffer : m_freeCoordsBuffers)
        delete buffer;
    m_freeCoordsBuffers.clear();
}

// Gives the map and the foreground a frame buffer of their own, which keeps their picture between
// frames; the other types start without one and are drawn anew at every replay.
std::unique_ptr<DrawPool> DrawPool::create(DrawPoolType type)
{
    std::unique_ptr<DrawPool> pool(new DrawPool(type));
    switch (type) {
    case DrawPoolType::MAP:
        // A negative size makes the buffer object but gives it no pixels: renderFrameBuffer()
        // draws nothing until a real size is set.
        pool->setFrameBufferSize(Size(-1, -1));
        // The map covers its area: no blending, and its alpha stays as it is.
        pool->m_frameBuffer->setAlphaWriting(false);
        pool->m_frameBuffer->disableBlend();
        break;
    case DrawPoolType::CREATURE_INFORMATION:
    case DrawPoolType::FOREGROUND_MAP:
        pool->setFPS(500);
        // Draws of equal state share a batch even when others came between them, so the painting
        // order between different states is not kept here.
        pool->m_alwaysGroupDrawings = true;
        break;
    case DrawPoolType::LIGHT:
        // A value counts once per frame wherever it repeats, not just when it directly follows its
        // equal.
        pool->m_hashState.useSet = true;
        break;
    case DrawPoolType::FOREGROUND: {
        pool->setFPS(10);
        pool->setFrameBufferSize(Size(-1, -1));
        // Put at depth 0 before getTemporaryFrameBuffer() would make an unsmoothed one there. The
        // buffers made later for this depth, by size or for kept pictures, copy its smoothness.
        auto temporary = std::make_shared<FrameBuffer>();
        temporary->setSmooth(true);
        pool->m_temporaryFrameBuffers.push_back(std::move(temporary));
        break;
    }
    default:
        break;
    }
    return pool;
}

// -- state hash -------------------------------------------------------------

bool DrawPool::updateHash(uint64_t value)
{
    // Folds the value into the frame hash and returns true when it is new. New means not yet seen
    // in the frame with the set, and different from the value just before without it: A, B, A
    // counts two values with the set and three without.
    HashState& state = m_hashState;
    if (state.useSet) {
        if (m_lookups->seen.insert(value).second) {
            drawpoolhash::combine(state.frameHash, value);
            return true;
        }
        return false;
    }
    if (value == state.lastHash)
        return false;
    state.lastHash = value;
    drawpoolhash::combine(state.frameHash, value);
    return true;
}

// Folds in the parts of the state that differ from their defaults, so an untouched state outside a
// binding gives 0. Colour and texture are left out; updateStateHash() adds them for each draw.
// Captures compare this hash to find out whether the state around them is the same.
uint64_t DrawPool::baseStateHash() const
{
    using namespace drawpoolhash;
    const PoolState& state = getCurrentState();
    uint64_t h = 0;
    // The count of bindings, not the depth: two pictures bound one after the other at the same
    // depth must not share batches.
    if (m_boundFrameBufferIndex >= 0)
        combine(h, number(m_frameBufferBindCount));
    if (state.blendEquation != Painter::BlendEquationAdd)
        combine(h, number(state.blendEquation));
    if (state.compositionMode != CompositionMode::Normal)
        combine(h, number(static_cast<uint32_t>(state.compositionMode)));
    if (state.opacity < 1.0f)
        combine(h, number(std::bit_cast<uint32_t>(state.opacity)));
    if (state.clipRect.isValid())
        combine(h, rect(state.clipRect));
    if (state.shaderProgram)
        combine(h, state.shaderProgram->getHash());
    if (state.transformMatrix != IdentityMatrix)
        combine(h, state.transformMatrix.hash());
    return h;
}

// False for a draw equal to the one just before it, which the caller then leaves out. A pool that
// uses the set does not write lastHash, so there a repeated draw is still recorded and merely not
// counted again.
bool DrawPool::updateEntryHash(uint64_t entryHash)
{
    if (entryHash == m_hashState.lastHash)
        return false;
    updateHash(entryHash);
    return true;
}

// Makes two hashes. The one left in the state covers state, colour and texture, and decides which
// batch a draw joins; entryHash adds the geometry, and finds repeats and changed frames. Returns
// false when the draw is to be left out.
bool DrawPool::updateStateHash(const DrawMethod& method, const Rect& src, const Texture* texture,
                               const Color& color, bool hasCoordsBuffer, uint64_t& entryHash)
{
    using namespace drawpoolhash;
    PoolState& state = getCurrentState();
    uint64_t h = baseStateHash();
    if (color.rgba() != Color::white.rgba())
        combine(h, number(color.rgba()));
    if (texture)
        combine(h, texture->getHash());
    state.hash = h;

    entryHash = 0;
    // Without a frame buffer release() hands over every frame, so there is nothing to compare and
    // the geometry need not be hashed.
    if (!m_frameBuffer)
        return true;

    uint64_t& e = entryHash;
    e = h;
    switch (method.type) {
    case TRIANGLE:
        for (const Point& corner : {method.a, method.b, method.c}) {
            if (!corner.isNull())
                combine(e, number(static_cast<uint32_t>((corner.x + 105) * 15 + corner.y)));
        }
        break;
    case BOUNDING_RECT:
        combine(e, rect(method.dest));
        if (method.intValue != 0)
            combine(e, number(method.intValue));
        break;
    case RECT:
        if (method.dest.isValid())
            combine(e, rect(method.dest));
        if (src.isValid())
            combine(e, rect(src));
        break;
    }
    // A draw from a ready buffer is never dropped as a repeat: the buffer's vertices are not in
    // the hash, so an equal hash does not mean equal geometry.
    if (hasCoordsBuffer) {
        updateHash(e);
        return true;
    }
    return updateEntryHash(e);
}

// -- recording --------------------------------------------------------------

void DrawPool::add(const Color& color, const TexturePtr& texture, const DrawMethod& method,
                   const std::shared_ptr<CoordsBuffer>& coordsBuffer)
{
    // A picture can stand for its draws only while they lie in one list behind its binding; a draw
    // into another order would be missed by closePicture().
    if (m_openPicture && m_currentDrawOrder != m_pictureOrder)
        m_openPicture->keepable = false;
    // The source in the texture drawn from (an atlas page's place of it),
    // copied alone: the caller has just written the method, and a copy of
    // all of it stalled on reading those stores back.
    Rect src = Rect::fromEdges(method.src.left(), method.src.top(), method.src.right(), method.src.bottom());
    const Texture* page = nullptr;
    // A textured draw with neither a source nor filled coordinates shows nothing. It is not
    // recorded, but still uses up the once-only parameters at the end.
    bool record = true;
    if (texture) {
        if (!src.isValid() && (!coordsBuffer || (coordsBuffer->getVertexCount() == 0 &&
                                                 coordsBuffer->getTextureCoordCount() == 0)))
            record = false;
        // Until its region is ready, a texture is drawn from itself; PoolState::execute() is what
        // places it in the atlas, at replay.
        if (record && m_atlas && texture->canCacheInAtlas()) {
            const AtlasRegion* region = m_atlas->findRegion(texture->getId());
            if (region && region->isReady()) {
                page = region->atlasTexture;
                // With the region at (64, 32), a source of (0, 0, 31, 31) becomes (64, 32, 95,
                // 63). The coordinates in a caller's own buffer are not moved, so they must
                // address the page already.
                if (src.isValid())
                    src.translate(region->x, region->y);
            }
        }
    }
    if (record) {
        uint64_t entryHash;
        // The page is hashed in place of the texture, so draws of different textures held on one
        // page can share a batch.
        const bool added =
            updateStateHash(method, src, page ? page : texture.get(), color, coordsBuffer != nullptr, entryHash);
        // Captured before `added` is looked at: whether a draw repeats the one before it depends
        // on what precedes it, and addCaptured() decides that anew. A capture holds rectangles
        // alone, so a ready buffer, triangle or border spoils it.
        if (m_capture && !m_captureBroken) {
            if (coordsBuffer || method.type != RECT)
                m_captureBroken = true;
            else
                capture(getCurrentState().hash, entryHash, method.dest, src, color, texture, page);
        }
        if (added) {
            CoordsBuffer* target = targetFor(getCurrentState().hash, color, texture, page);
            if (coordsBuffer) {
                target->append(*coordsBuffer);
            } else {
                switch (method.type) {
                case RECT:
                    if (src.isValid())
                        target->addRect(method.dest, src);
                    else
                        target->addRect(method.dest);
                    break;
                case TRIANGLE:
                    target->addTriangle(method.a, method.b, method.c);
                    break;
                case BOUNDING_RECT:
                    target->addBoundingRect(method.dest, method.intValue);
                    break;
                }
            }
        }
    }
    resetOnlyOnceParameters();
}

// The last batch of the current order if it has the same state hash, else null. An earlier batch
// will not do: the draw would then be painted beneath what was recorded in between. An action has
// no coordinates, so a batch is not continued across one.
CoordsBuffer* DrawPool::continuedTarget(uint64_t hash)
{
    auto& list = m_objects[m_currentDrawOrder];
    return !list.empty() && list.back().coords && list.back().state.hash == hash ? list.back().coords.get() : nullptr;
}

// Looks for a batch to join in the order of cost: the last one, then, in a grouping pool, the one
// the state already has. Otherwise it starts a new batch with the colour and texture given, which
// are not used when a batch is found.
CoordsBuffer* DrawPool::targetFor(uint64_t hash, const Color& color, const TexturePtr& texture,
                                  const Texture* atlasPage)
{
    if (CoordsBuffer* continued = continuedTarget(hash))
        return continued;
    auto& list = m_objects[m_currentDrawOrder];
    if (m_alwaysGroupDrawings) {
        if (const auto it = m_lookups->groups.find(hash); it != m_lookups->groups.end())
            return it->second;
    }
    list.push_back({nullptr, getCoordsBuffer(), makeDrawState(color, texture, atlasPage)});
    // The buffer lies apart from the list's entry, so this pointer stays good when the list grows
    // and moves its entries.
    CoordsBuffer* target = list.back().coords.get();
    if (m_alwaysGroupDrawings)
        m_lookups->groups[hash] = target;
    return target;
}

// -- captured runs ----------------------------------------------------------

namespace {

// White in every channel: a batch started in it is the one started in Color::white.
bool isExactlyWhite(const Color& color)
{
    return color.r() == Color::white.r() && color.g() == Color::white.g() && color.b() == Color::white.b() &&
        color.a() == Color::white.a();
}

} // namespace

// Stores a draw with the hashes already made for it. Colour and texture go into a list of their
// own, and a white draw from a page or without a texture needs no entry there: NoBatchStart says
// so.
void DrawPool::capture(uint64_t stateHash, uint64_t entryHash, const Rect& dest, const Rect& src,
                       const Color& color, const TexturePtr& texture, const Texture* page)
{
    // A draw from a page starts its batch from the page alone: its texture
    // is not kept.
    const bool fromTexture = texture && !page;
    uint32_t batchStart = DrawPoolCapture::NoBatchStart;
    if (fromTexture || !isExactlyWhite(color)) {
        // Taken before the push, so it is the index of the entry added next.
        batchStart = static_cast<uint32_t>(m_capture->m_batchStarts.size());
        m_capture->m_batchStarts.push_back({fromTexture ? texture : nullptr, color, fromTexture});
    }
    m_capture->m_draws.push_back({stateHash, entryHash, dest, src, page, batchStart, m_currentDrawOrder});
}

// Notes what the recorded hashes and sources will depend on: base state, scale, atlas and texture
// revisions, frame buffer and draw order. endCapture() and canAddCaptured() compare against it.
// The pool keeps a plain pointer, so the capture has to outlive the recording up to endCapture()
// or resetState().
void DrawPool::beginCapture(DrawPoolCapture& capture)
{
    // A capture inside another leaves both uncaptured.
    m_captureBroken = m_capture != nullptr || m_onlyOnceFlags != 0 || m_boundFrameBufferIndex >= 0;
    m_capture = &capture;
    capture.m_draws.clear();
    capture.m_batchStarts.clear();
    // Stays invalid until endCapture() finds that nothing disturbed it.
    capture.m_valid = false;
    capture.m_pool = this;
    capture.m_baseHash = baseStateHash();
    capture.m_scale = m_scaleFactor;
    // Read before the draws: a change while they are made is a change.
    capture.m_atlas = m_atlas.get();
    capture.m_atlasRevision = m_atlas ? m_atlas->getRevision() : 0;
    capture.m_textureRevision = Texture::getNameRevision();
    capture.m_hasFrameBuffer = m_frameBuffer != nullptr;
    capture.m_startOrder = m_currentDrawOrder;
}

// Returns whether the capture can be added again later. With one capture begun inside another, the
// inner end finds the broken mark and the outer end finds no capture at all; both stay invalid.
bool DrawPool::endCapture()
{
    DrawPoolCapture* capture = std::exchange(m_capture, nullptr);
    if (!capture)
        return false;
    // A state written directly meanwhile shows in the hash.
    capture->m_valid = !m_captureBroken && m_onlyOnceFlags == 0 && m_scaleFactor == capture->m_scale &&
        baseStateHash() == capture->m_baseHash;
    capture->m_endOrder = m_currentDrawOrder;
    m_captureBroken = false;
    // An unusable capture lets go of its draws at once.
    if (!capture->m_valid) {
        capture->m_draws.clear();
        capture->m_batchStarts.clear();
    }
    return capture->m_valid;
}

// True when recording the captured draws now would give the same hashes and sources as then. A
// region that moved in the atlas or a texture with a new name would make them point at other
// pixels, so a difference in either revision refuses the capture.
bool DrawPool::canAddCaptured(const DrawPoolCapture& capture) const
{
    if (!capture.m_valid || capture.m_pool != this || m_capture || m_onlyOnceFlags != 0 ||
        m_boundFrameBufferIndex >= 0 || m_currentDrawOrder != capture.m_startOrder ||
        m_scaleFactor != capture.m_scale || (m_frameBuffer != nullptr) != capture.m_hasFrameBuffer ||
        m_atlas.get() != capture.m_atlas || (m_atlas && m_atlas->getRevision() != capture.m_atlasRevision) ||
        Texture::getNameRevision() != capture.m_textureRevision || baseStateHash() != capture.m_baseHash)
        return false;
    // A draw of a texture that is gone draws nothing now.
    return std::none_of(capture.m_batchStarts.begin(), capture.m_batchStarts.end(),
                        [](const DrawPoolCapture::BatchStart& start) {
                            return start.fromTexture && start.texture.expired();
                        });
}

// Records the draws of a capture without hashing them again. canAddCaptured() must have agreed
// just before; as it refuses pending once-only parameters, none have to be reset here.
void DrawPool::addCaptured(const DrawPoolCapture& capture)
{
    PoolState& state = getCurrentState();
    const bool hashesEntries = m_frameBuffer != nullptr;
    // The batch the last draw went into, with its order and state hash: a
    // draw of the same goes there too, as the lookup would find (the last
    // batch of the order, or the group of the state).
    CoordsBuffer* target = nullptr;
    uint64_t targetHash = 0;
    uint8_t targetOrder = 0;
    for (const DrawPoolCapture::Draw& draw : capture.m_draws) {
        // makeDrawState() copies the current state with its hash, and continuedTarget() later
        // compares that hash, so it has to be the draw's own before a batch is started.
        state.hash = draw.stateHash;
        // A repeat of the draw before is left out just as add() would do, also across the border
        // to what was recorded before the capture.
        if (hashesEntries && !updateEntryHash(draw.entryHash))
            continue;
        if (!target || draw.order != targetOrder || draw.stateHash != targetHash) {
            m_currentDrawOrder = draw.order;
            // The texture is taken only for a draw that starts a batch.
            target = continuedTarget(draw.stateHash);
            if (!target && draw.batchStart == DrawPoolCapture::NoBatchStart) {
                target = targetFor(draw.stateHash, Color::white, nullptr, draw.page);
            } else if (!target) {
                const DrawPoolCapture::BatchStart& start = capture.m_batchStarts[draw.batchStart];
                target = targetFor(draw.stateHash, start.color, start.fromTexture ? start.texture.lock() : nullptr,
                                   draw.page);
            }
            targetOrder = draw.order;
            targetHash = draw.stateHash;
        }
        if (draw.src.isValid())
            target->addRect(draw.dest, draw.src);
        else
            target->addRect(draw.dest);
    }
    // The order where the capture ended, even when its last draws were left out or went into the
    // batch already found.
    m_currentDrawOrder = capture.m_endOrder;
}

// The state a new batch replays with: the current one plus its colour and a way to its texture. A
// page is named by its GL name; so is a texture that the atlas cannot take.
PoolState DrawPool::makeDrawState(const Color& color, const TexturePtr& texture, const Texture* atlasPage) const
{
    PoolState copy = getCurrentState();
    if (color.rgba() != copy.color.rgba())
        copy.color = color;
    if (atlasPage) {
        copy.textureId = atlasPage->getId();
        copy.textureMatrixId = atlasPage->getTransformMatrixId();
    } else if (texture) {
        // A texture without a name yet, or one the atlas can still add, is kept by pointer,
        // because execute() has to create it and place it in the atlas at replay.
        if (texture->getId() != 0 && texture->canCacheInAtlas() && (!m_atlas || !m_atlas->canAdd(*texture))) {
            copy.textureId = texture->getId();
            copy.textureMatrixId = texture->getTransformMatrixId();
        } else {
            copy.texture = texture;
        }
    }
    return copy;
}

// Takes the buffer freed last, or makes one when none is free. The deleter carries this pool, so
// the buffer finds its way back when the batch is destroyed.
PooledCoords DrawPool::getCoordsBuffer()
{
    CoordsBuffer* buffer;
    if (!m_freeCoordsBuffers.empty()) {
        buffer = m_freeCoordsBuffers.back();
        m_freeCoordsBuffers.pop_back();
    } else {
        buffer = new CoordsBuffer;
    }
    return PooledCoords(buffer, CoordsRecycler{this});
}

// Records a function to be called at replay, in the place it has among the draws of its list. It
// cannot be captured, and a picture around it cannot be kept, since what it does may differ each
// time. With hash 0 it does not count as a change of the frame.
void DrawPool::addAction(std::function<void()> action, uint64_t hash)
{
    breakCapture();
    if (m_openPicture)
        m_openPicture->keepable = false;
    const size_t order = m_type == DrawPoolType::MAP ? MapActionOrder : 0;
    m_objects[order].push_back({std::move(action), nullptr, {}});
    if (m_frameBuffer && hash != 0 && hash != m_hashState.lastHash)
        updateHash(hash);
}

// -- state operations -------------------------------------------------------

void DrawPool::saveOnce(uint32_t flag)
{
    // Just the first once-only call before a draw saves. With opacity 1.0, once-only calls of 0.5
    // and then 0.2 leave 1.0 saved; saving again would bring back 0.5 after the draw.
    if (m_onlyOnceFlags & flag)
        return;
    m_onlyOnceFlags |= flag;
    const PoolState& state = getCurrentState();
    switch (flag) {
    case OnceOpacity:
        m_saved.opacity = state.opacity;
        break;
    case OnceClipRect:
        m_saved.clipRect = state.clipRect;
        break;
    case OnceShader:
        // The action belongs to the program and is replaced together with it, so both are saved
        // under one flag.
        m_saved.shaderProgram = state.shaderProgram;
        m_saved.action = state.action;
        break;
    case OnceComposition:
        m_saved.compositionMode = state.compositionMode;
        break;
    case OnceBlendEquation:
        m_saved.blendEquation = state.blendEquation;
        break;
    default:
        break;
    }
}

void DrawPool::setOpacity(float opacity, bool onlyOnce)
{
    breakCapture();
    // Saved before the write below, or the temporary value itself would be restored.
    if (onlyOnce)
        saveOnce(OnceOpacity);
    getCurrentState().opacity = opacity;
}

void DrawPool::setClipRect(const Rect& clipRect, bool onlyOnce)
{
    breakCapture();
    if (onlyOnce)
        saveOnce(OnceClipRect);
    getCurrentState().clipRect = clipRect;
}

void DrawPool::setCompositionMode(CompositionMode mode, bool onlyOnce)
{
    breakCapture();
    if (onlyOnce)
        saveOnce(OnceComposition);
    getCurrentState().compositionMode = mode;
}

void DrawPool::setBlendEquation(uint32_t equation, bool onlyOnce)
{
    breakCapture();
    if (onlyOnce)
        saveOnce(OnceBlendEquation);
    getCurrentState().blendEquation = equation;
}

// Clears the program without the check in setShaderProgram(), which makes it the way out of the
// masked colour program.
void DrawPool::resetShaderProgram()
{
    breakCapture();
    PoolState& state = getCurrentState();
    state.shaderProgram = nullptr;
    state.action = nullptr;
}

void DrawPool::setShaderProgram(const PainterShaderProgramPtr& program, bool onlyOnce,
                                const std::function<void()>& action)
{
    breakCapture();
    PoolState& state = getCurrentState();
    const PainterShaderProgram* masked = g_painter.getMaskedColorProgram().get();
    // The masked colour stays until it is reset.
    if (state.shaderProgram && state.shaderProgram == masked)
        return;
    // Comes after the early return: a refused call must not leave a flag behind that restores the
    // program later.
    if (onlyOnce)
        saveOnce(OnceShader);
    if (program) {
        state.shaderProgram = program.get();
        state.action = action;
        // Such a program may draw differently from frame to frame under the same hash, so
        // canRepaint() gets a delay after which an equal frame is handed over too.
        if (program.get() != masked)
            m_shaderRefreshDelay = ShaderRefreshDelay;
    } else {
        state.shaderProgram = nullptr;
        state.action = nullptr;
    }
}

// Puts back what once-only calls replaced, for the parts whose flag is set. add() ends with it
// even when it recorded nothing; addAction() does not call it, so the values last past an action
// to the next draw.
void DrawPool::resetOnlyOnceParameters()
{
    if (m_onlyOnceFlags == 0)
        return;
    PoolState& state = getCurrentState();
    if (m_onlyOnceFlags & OnceOpacity)
        state.opacity = m_saved.opacity;
    if (m_onlyOnceFlags & OnceBlendEquation)
        state.blendEquation = m_saved.blendEquation;
    if (m_onlyOnceFlags & OnceClipRect)
        state.clipRect = m_saved.clipRect;
    if (m_onlyOnceFlags & OnceComposition)
        state.compositionMode = m_saved.compositionMode;
    if (m_onlyOnceFlags & OnceShader) {
        state.shaderProgram = m_saved.shaderProgram;
        state.action = m_saved.action;
    }
    m_onlyOnceFlags = 0;
}

// Keeps a copy of the matrix on a stack apart from the one of pushState(); the current matrix
// stays in use.
void DrawPool::pushTransformMatrix()
{
    breakCapture();
    m_transformStack.push_back(getCurrentState().transformMatrix);
}

void DrawPool::popTransformMatrix()
{
    breakCapture();
    if (m_transformStack.empty())
        return;
    getCurrentState().transformMatrix = m_transformStack.back();
    m_transformStack.pop_back();
}

// The matrix is written for column vectors and then transposed, which puts the offset into its
// last row. Multiplied on the right, the new step acts after those already in the transform;
// rotate() follows the same order.
void DrawPool::translate(float x, float y)
{
    breakCapture();
    const Matrix3 m(1, 0, x, 0, 1, y, 0, 0, 1);
    Matrix3& transform = getCurrentState().transformMatrix;
    transform = transform * m.transposed();
}

void DrawPool::rotate(float angle)
{
    breakCapture();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Matrix3 m(c, -s, 0, s, c, 0, 0, 0, 1);
    Matrix3& transform = getCurrentState().transformMatrix;
    transform = transform * m.transposed();
}

// Moves the centre to the origin, turns, and moves it back: around (10, 10) the point (10, 10)
// goes to (0, 0), stays there in the turn and returns. The order of the calls is the order in
// which the steps act.
void DrawPool::rotateAround(float x, float y, float angle)
{
    translate(-x, -y);
    rotate(angle);
    translate(x, y);
}

// Sets the matrix instead of multiplying it, so translations and rotations made before are
// replaced. The factor used last is remembered, and a call that repeats it leaves the matrix as it
// is.
void DrawPool::scale(float factor)
{
    if (factor == m_lastScale)
        return;
    breakCapture();
    m_lastScale = factor;
    getCurrentState().transformMatrix = Matrix3(factor, 0, 0, 0, factor, 0, 0, 0, 1);
}

// Starts a state of defaults, not a copy of the current one: clip, opacity and transform around it
// do not carry over. The states lie in an array of fixed size, whose last slot is not passed.
void DrawPool::pushState()
{
    breakCapture();
    if (m_stateIndex + 1 >= static_cast<int>(MaxStates))
        return;
    m_states[++m_stateIndex] = PoolState();
}

void DrawPool::popState()
{
    breakCapture();
    // The state at index 0 belongs to the recording and is not popped.
    if (m_stateIndex > 0)
        --m_stateIndex;
}

// -- temporary frame buffers ------------------------------------------------

void DrawPool::bindFrameBuffer(const Size& size, const Color& color)
{
    breakCapture();
    // The depth of nested bindings: -1 outside, 0 for the outermost. The count below goes on
    // growing and tells apart bindings of equal depth.
    ++m_boundFrameBufferIndex;
    ++m_frameBufferBindCount;
    // Written before pushState(), so it lands in the outer state. That is the state
    // releaseFrameBuffer() draws the finished picture with, and the draws inside are not tinted by
    // it.
    if (color.rgba() != Color::white.rgba())
        getCurrentState().color = color;
    pushState();
    const auto index = static_cast<uint8_t>(m_boundFrameBufferIndex);
    std::shared_ptr<TemporaryPicture> picture;
    // A grouping pool can send a draw to a batch started elsewhere, so its draws need not follow
    // the binding; nested bindings are actions inside the outer picture. Neither gets a picture to
    // keep.
    if (index == 0 && !m_alwaysGroupDrawings)
        picture = std::make_shared<TemporaryPicture>();
    // Runs at replay, when the members have moved on, so depth and size are copied. The picture is
    // shared because closePicture() completes it after this action is recorded.
    addAction([this, index, size, picture] { bindTemporary(index, size, picture.get()); });
    if (picture) {
        m_pictureOrder = m_type == DrawPoolType::MAP ? MapActionOrder : 0;
        // Taken after the action was added, so it is the index of the first draw behind the
        // binding.
        m_pictureFirst = m_objects[m_pictureOrder].size();
        m_openPicture = std::move(picture);
    }
}

void DrawPool::releaseFrameBuffer(const Rect& dest, uint8_t flipMode)
{
    breakCapture();
    popState();
    const auto index = static_cast<uint8_t>(m_boundFrameBufferIndex);
    std::shared_ptr<TemporaryPicture> picture;
    if (index == 0 && m_openPicture) {
        // Taken out and closed before the action below is recorded: addAction() would mark an open
        // picture as not keepable, and the count of its draws would take in the release itself.
        picture = std::exchange(m_openPicture, nullptr);
        closePicture(*picture);
    }
    // The target is released first, so the picture lands in the one around it. The state copied
    // here is the outer one, and its clip, opacity, colour and program apply to the picture as a
    // whole.
    addAction([this, index, dest, flipMode, state = getCurrentState(), picture] {
        const FrameBufferPtr frameBuffer = releaseTemporary(index, picture.get());
        state.execute(this);
        frameBuffer->prepare(dest, Rect(), Color::alpha, flipMode);
        frameBuffer->draw();
    });
    // Folds in where the picture goes, so that a picture merely moved still makes a changed frame.
    if (m_frameBuffer && !dest.isNull())
        updateHash(drawpoolhash::rect(dest));
    --m_boundFrameBufferIndex;
}

// Hashes the finished picture completely, every vertex and texture coordinate included, since the
// replay skips its draws on the strength of this hash. It also lists each texture once, for
// pixelVersions(). A picture found unfit stays unclosed, and bindTemporary() then renders it the
// plain way.
void DrawPool::closePicture(TemporaryPicture& picture)
{
    using namespace drawpoolhash;
    if (!picture.keepable)
        return;
    const std::vector<DrawObject>& list = m_objects[m_pictureOrder];
    uint64_t h = 0;
    for (size_t at = m_pictureFirst; at < list.size(); ++at) {
        const DrawObject& object = list[at];
        const PoolState& state = object.state;
        // What an action or a program draws may change from replay to replay.
        if (object.action || !object.coords || state.action || state.shaderProgram) {
            picture.keepable = false;
            return;
        }
        combine(h, state.hash);
        combine(h, number(state.textureId));
        if (state.textureId != 0 && std::find(picture.textureIds.begin(), picture.textureIds.end(),
                                              state.textureId) == picture.textureIds.end())
            picture.textureIds.push_back(state.textureId);
        combine(h, number(state.textureMatrixId));
        if (state.texture) {
            // An animated texture draws its current frame under one hash.
            combine(h, state.texture->getHash());
            combine(h, number(state.texture->getId()));
            if (std::find(picture.textures.begin(), picture.textures.end(), state.texture) == picture.textures.end())
                picture.textures.push_back(state.texture);
        }
        combine(h, floatsHash(object.coords->getVertexArray()));
        combine(h, floatsHash(object.coords->getTextureCoordArray()));
    }
    picture.hash = h;
    picture.draws = list.size() - m_pictureFirst;
    picture.closed = true;
}

// Opens a picture at replay in one of three ways: a kept copy that still holds is taken and its
// draws are skipped; a kept buffer that is new or out of date is bound to be drawn; otherwise the
// temporary buffer of this depth and size is bound.
void DrawPool::bindTemporary(uint8_t index, const Size& size, const TemporaryPicture* picture)
{
    if (picture && picture->keepable && picture->closed) {
        const uint64_t pixelVersions = picture->pixelVersions();
        size_t kept = 0;
        while (kept < m_keptPictures.size() &&
               (m_keptPictures[kept].hash != picture->hash || m_keptPictures[kept].size != size))
            ++kept;
        // Noted for the next replay, which gives a picture a buffer of its own only if the replay
        // before drew it too. A picture that differs each time thus takes up no kept buffer.
        m_pictures.push_back(picture->hash);
        const bool found = kept < m_keptPictures.size();
        if (found && m_keptPictures[kept].pixelVersions == pixelVersions) {
            m_keptPictures[kept].lastReplay = m_replayCount;
            m_pictureBuffer = m_keptPictures[kept].buffer;
            m_pictureDrawn = false;
            // drawTakenFrame() steps over that many objects. With the binding at index 4 and three
            // draws, it goes on at 4 + 1 + 3 = 8, which is the release.
            m_skippedDraws = picture->draws;
            return;
        }
        // Drawn alike by the last replay: kept from now on; a kept one whose
        // textures may have changed is drawn again.
        const bool seen = std::find(m_lastPictures.begin(), m_lastPictures.end(), picture->hash) != m_lastPictures.end();
        if (!found && seen)
            kept = keepPicture(index, picture->hash, size);
        // Also false when keepPicture() found no room; the picture then goes into the shared
        // temporary buffer below.
        if (kept < m_keptPictures.size()) {
            KeptPicture& entry = m_keptPictures[kept];
            entry.pixelVersions = pixelVersions;
            entry.lastReplay = m_replayCount;
            PoolState().execute(this);
            entry.buffer->bind();
            m_pictureBuffer = entry.buffer;
            // Tells releaseTemporary() that this buffer was bound; a copy taken as it is was not,
            // and must not be released.
            m_pictureDrawn = true;
            return;
        }
    }
    PoolState().execute(this);
    takeTemporaryFrameBuffer(index, size)->bind();
}

// The counterpart of bindTemporary(): gives back the buffer the picture is in, ending its binding
// if there was one. Nested pictures come with a null pointer and so get the buffer of their depth,
// not the kept one of the picture around them.
FrameBufferPtr DrawPool::releaseTemporary(uint8_t index, const TemporaryPicture* picture)
{
    if (picture && m_pictureBuffer) {
        FrameBufferPtr buffer = std::exchange(m_pictureBuffer, nullptr);
        if (m_pictureDrawn)
            buffer->release();
        return buffer;
    }
    FrameBufferPtr buffer = getTemporaryFrameBuffer(index);
    buffer->release();
    return buffer;
}

// Finds a buffer for a new kept picture and returns its index, or the size of the list when there
// is none.
size_t DrawPool::keepPicture(uint8_t index, uint64_t hash, const Size& size)
{
    if (m_keptPictures.size() < MaxKeptPictures) {
        auto buffer = std::make_shared<FrameBuffer>();
        buffer->setSmooth(getTemporaryFrameBuffer(index)->isSmooth());
        buffer->resize(size);
        // The two zeros, pixel versions and last replay, are filled in by bindTemporary() right
        // after.
        m_keptPictures.push_back({hash, size, std::move(buffer), 0, 0});
        return m_keptPictures.size() - 1;
    }
    // Full: the picture drawn longest ago makes way, unless this replay drew it.
    const auto oldest = std::min_element(
        m_keptPictures.begin(), m_keptPictures.end(),
        [](const KeptPicture& a, const KeptPicture& b) { return a.lastReplay < b.lastReplay; });
    // If even the oldest was drawn in this replay, they all were, and none can be given away.
    if (oldest->lastReplay == m_replayCount)
        return m_keptPictures.size();
    oldest->hash = hash;
    oldest->size = size;
    oldest->buffer->resize(size);
    return static_cast<size_t>(oldest - m_keptPictures.begin());
}

// Ends a replay: forgets pictures idle for too long and makes this replay's hashes those of the
// last one. lastReplay is never ahead of the count, so the unsigned difference does not wrap.
void DrawPool::dropUnusedPictures()
{
    std::erase_if(m_keptPictures, [this](const KeptPicture& kept) {
        return m_replayCount - kept.lastReplay > KeptPictureIdleReplays;
    });
    m_lastPictures.swap(m_pictures);
    m_pictures.clear();
}

// The buffer in use at a depth. Missing depths up to it are filled with unsmoothed buffers, which
// have no size yet.
FrameBufferPtr DrawPool::getTemporaryFrameBuffer(uint8_t index)
{
    while (index >= m_temporaryFrameBuffers.size()) {
        auto frameBuffer = std::make_shared<FrameBuffer>();
        frameBuffer->setSmooth(false);
        m_temporaryFrameBuffers.push_back(std::move(frameBuffer));
    }
    return m_temporaryFrameBuffers[index];
}

// Picks the buffer of this depth that has the wanted size, so that pictures of a few recurring
// sizes do not resize one buffer back and forth. The list runs from the one used last to the one
// unused longest.
FrameBufferPtr DrawPool::takeTemporaryFrameBuffer(uint8_t index, const Size& size)
{
    const FrameBufferPtr last = getTemporaryFrameBuffer(index);
    if (index >= m_temporaryFrameBuffersBySize.size())
        m_temporaryFrameBuffersBySize.resize(index + 1);
    std::vector<FrameBufferPtr>& buffers = m_temporaryFrameBuffersBySize[index];
    // Starts with the depth's existing buffer, which carries the smoothing chosen for it.
    if (buffers.empty())
        buffers.push_back(last);
    auto found = std::find_if(buffers.begin(), buffers.end(),
                              [&size](const FrameBufferPtr& buffer) { return buffer->getSize() == size; });
    if (found == buffers.end()) {
        // With no buffer of that size, one never sized is taken first, then a new one while there
        // are fewer than MaxTemporarySizes, then the one unused longest.
        found = std::find_if(buffers.begin(), buffers.end(),
                             [](const FrameBufferPtr& buffer) { return !buffer->isValid(); });
        if (found == buffers.end()) {
            if (buffers.size() < MaxTemporarySizes) {
                auto buffer = std::make_shared<FrameBuffer>();
                buffer->setSmooth(last->isSmooth());
                buffers.push_back(std::move(buffer));
            }
            // Read anew after the push, which may have moved the list: the last entry is the
            // buffer just added or, in a full list, the one unused longest.
            found = buffers.end() - 1;
        }
        (*found)->resize(size);
    }
    // Moves the chosen buffer to the front and keeps the order of the rest: taking C from A, B, C
    // gives C, A, B.
    std::rotate(buffers.begin(), found, found + 1);
    // releaseTemporary() asks for the buffer by depth alone, so the one bound has to stand here.
    m_temporaryFrameBuffers[index] = buffers.front();
    return buffers.front();
}

void DrawPool::setFrameBufferSize(const Size& size)
{
    if (!m_frameBuffer) {
        m_frameBuffer = std::make_shared<FrameBuffer>();
        m_frameBuffer->setResetPainterOnBind(true);
    }
    if (size.width() < 0 || size.height() < 0)
        return;
    // A buffer of a new size no longer shows the last frame, so the next one has to be handed over
    // even with an equal hash.
    if (m_frameBuffer->resize(size)) {
        m_frameBuffer->prepare(Rect(), Rect(), Color::alpha, 0);
        repaint();
    }
}

Size DrawPool::getFrameBufferSize() const
{
    return m_frameBuffer ? m_frameBuffer->getSize() : Size(-1, -1);
}

// -- frame cycle ------------------------------------------------------------

void DrawPool::resetState()
{
    // These point into batches that may be with the main thread by now; a draw must not be added
    // to them.
    m_lookups->groups.clear();
    HashState& hash = m_hashState;
    // A second call without a recording between would put 0 here, and the next frame would be
    // taken for a changed one.
    hash.lastFrameHash = hash.frameHash;
    m_lookups->seen.clear();
    hash.frameHash = 0;
    hash.lastHash = 0;
    m_stateIndex = 0;
    m_states[0] = PoolState();
    m_onlyOnceFlags = 0;
    m_transformStack.clear();
    m_boundFrameBufferIndex = -1;
    m_frameBufferBindCount = 0;
    m_openPicture.reset();
    // Has to be earned again by each recording: a frame without a shader program goes back to the
    // pool's own delay.
    m_shaderRefreshDelay = 0;
    m_lastScale = 1.0f;
    m_capture = nullptr;
    m_captureBroken = false;
}

// Appends one list to another and leaves the source empty. When the last batch of the one and the
// first of the other have the same state hash, they become one batch, which saves a draw call
// without changing the painting order.
void DrawPool::moveInto(std::vector<DrawObject>& to, std::vector<DrawObject>& from)
{
    if (from.empty())
        return;
    size_t first = 0;
    if (!to.empty()) {
        DrawObject& last = to.back();
        DrawObject& next = from.front();
        if (last.coords && next.coords && last.state.hash == next.state.hash) {
            last.coords->append(*next.coords);
            first = 1;
        }
    }
    // An empty target with less room takes over the whole storage instead of receiving the objects
    // one by one; nothing was joined in that case, so `first` is 0.
    if (to.empty() && to.capacity() < from.capacity()) {
        to.swap(from);
    } else {
        to.insert(to.end(), std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(first)),
                  std::make_move_iterator(from.end()));
    }
    from.clear();
}

// Closes the draw orders recorded so far: their lists are put behind one another, and whatever is
// recorded next is painted after them, even in a lower order.
void DrawPool::flush()
{
    // The picture's draws would no longer follow its binding in one list.
    if (m_openPicture)
        m_openPicture->keepable = false;
    // The grouped batches leave their lists below, so later draws must start new ones to stay
    // behind them.
    m_lookups->groups.clear();
    for (auto& list : m_objects)
        moveInto(m_orderedObjects, list);
}

void DrawPool::clearRecording()
{
    for (auto& list : m_objects)
        list.clear();
    m_orderedObjects.clear();
}

void DrawPool::release()
{
    // Taken before the decision and kept in a local, so that the request counts for this frame
    // whichever other reason holds.
    const bool repaintRequested = takeRepaintRequest();
    const bool handOver = !m_frameBuffer || repaintRequested ||
                          m_hashState.frameHash != m_hashState.lastFrameHash || canRepaint();
    // The frame buffer still shows this very frame, so the recording is thrown away and its
    // buffers are used again.
    if (!handOver) {
        clearRecording();
        return;
    }
    m_refreshTimer.restart();
    // Destroyed here, on the recording thread, so the buffers come back to it.
    std::vector<DrawObject> dropped;
    m_lock.lock();
    // A frame the main thread has not taken yet is replaced, not queued: the newest one wins. The
    // list may also hold the frame shown before, which takeReadyFrame() swapped in.
    dropped.swap(m_readyObjects);
    // What flush() has already closed goes first, then the lists in draw order.
    m_readyObjects.swap(m_orderedObjects);
    for (auto& list : m_objects)
        moveInto(m_readyObjects, list);
    m_hasChanges.store(true, std::memory_order_release);
    m_lock.unlock();
    // Destroyed after unlocking, so the main thread does not wait for it.
    dropped.clear();
    // The emptied storage serves the next recording.
    m_orderedObjects.swap(dropped);
}

bool DrawPool::canRepaint() const
{
    if (m_repaintRequested.load(std::memory_order_acquire))
        return true;
    // The shorter of the two delays counts, and 0 means none: 100 with a shader delay of 50 gives
    // 50, 20 gives 20, and 0 gives 50.
    uint16_t delay = m_refreshDelay;
    if (m_shaderRefreshDelay != 0 && (delay == 0 || m_shaderRefreshDelay < delay))
        delay = m_shaderRefreshDelay;
    return delay != 0 && m_refreshTimer.ticksElapsed() >= delay;
}

// -- replay (main thread) ---------------------------------------------------

void DrawPool::replay()
{
    // Without a frame buffer the last taken frame is drawn at every replay, new or not. With one
    // it is rendered just when a new frame was taken, as the buffer keeps its picture.
    const bool taken = takeReadyFrame();
    if (!m_frameBuffer)
        replayObjects();
    else if (taken)
        renderFrameBuffer();
}

// Swaps the ready frame with the one drawn so far, so the lock is held for a moment only. The old
// frame stays in the ready list until release() frees it on the recording thread.
bool DrawPool::takeReadyFrame()
{
    if (!hasChanges())
        return false;
    m_lock.lock();
    m_readyObjects.swap(m_drawObjects);
    m_hasChanges.store(false, std::memory_order_release);
    m_lock.unlock();
    m_showing = true;
    return true;
}

void DrawPool::clearShown()
{
    m_showing = false;
    m_beforeDraw = nullptr;
    m_afterDraw = nullptr;
    // Left with the pending recording for the recording thread, which frees
    // them (their buffers go back to it) at its next hand-over; what their
    // actions hold goes now.
    m_lock.lock();
    m_readyObjects.insert(m_readyObjects.end(), std::make_move_iterator(m_drawObjects.begin()),
                          std::make_move_iterator(m_drawObjects.end()));
    for (DrawObject& object : m_readyObjects) {
        object.action = nullptr;
        object.state.action = nullptr;
    }
    // Otherwise the next replay would take this list, now without its actions, and show it again.
    m_hasChanges.store(false, std::memory_order_release);
    m_lock.unlock();
    m_drawObjects.clear();
    // The next recording is handed over even when it equals the last.
    repaint();
}

void DrawPool::replayObjects()
{
    drawTakenFrame();
    // Comes after the draws, since executing their states may have added textures to the atlas.
    if (m_atlas)
        m_atlas->flush();
}

namespace {

// A draw that the painter makes with its built-in program from the state's
// colour and texture alone: a fill, or a draw of a texture with texture
// coordinates for each vertex.
bool isPlainDraw(const DrawObject& object)
{
    const PoolState& state = object.state;
    if (object.action || !object.coords || object.coords->getVertexCount() == 0 || state.action ||
        state.shaderProgram)
        return false;
    const bool hasTexture = state.texture || state.textureId != 0;
    const int textureCoords = object.coords->getTextureCoordCount();
    // Either a fill without texture and coordinates or a texture with one coordinate pair per
    // vertex; a mixture of the two is left to drawObject().
    return textureCoords == 0 ? !hasTexture : hasTexture && textureCoords == object.coords->getVertexCount();
}

// For objects that isPlainDraw() has accepted, as it reads the coordinates without a check.
bool isTextured(const DrawObject& object)
{
    return object.coords->getTextureCoordCount() > 0;
}

bool sameTexture(const PoolState& a, const PoolState& b)
{
    return a.texture == b.texture && a.textureId == b.textureId && a.textureMatrixId == b.textureMatrixId;
}

// Whether two draws differ in nothing but their colours and textures.
bool drawsAlike(const PoolState& a, const PoolState& b)
{
    return a.opacity == b.opacity && a.compositionMode == b.compositionMode && a.blendEquation == b.blendEquation &&
           a.clipRect == b.clipRect && a.transformMatrix == b.transformMatrix;
}

} // namespace

// One past the last object that can share a draw call with the first; `first + 1` means it is
// drawn alone. Fills mix freely with draws of one texture, and a second texture ends the run:
// fill, A, fill, A, B from index 0 gives 4.
size_t DrawPool::runEnd(size_t first) const
{
    const DrawObject& head = m_drawObjects[first];
    if (!isPlainDraw(head))
        return first + 1;
    const DrawObject* textured = isTextured(head) ? &head : nullptr;
    size_t end = first + 1;
    for (; end < m_drawObjects.size(); ++end) {
        const DrawObject& next = m_drawObjects[end];
        if (!isPlainDraw(next) || !drawsAlike(head.state, next.state))
            break;
        if (isTextured(next)) {
            if (textured && !sameTexture(textured->state, next.state))
                break;
            textured = &next;
        }
    }
    return end;
}

// Draws a range found by runEnd() in one call. The batches' colours go into an array with four
// floats a vertex, as one painter colour can no longer serve them all.
void DrawPool::drawRun(size_t first, size_t end)
{
    const DrawObject* textured = nullptr;
    bool fills = false;
    for (size_t at = first; at < end; ++at) {
        if (isTextured(m_drawObjects[at]))
            textured = &m_drawObjects[at];
        else
            fills = true;
    }
    // Members, not locals, so their storage is used again by the next run.
    m_runVertices.clear();
    m_runColors.clear();
    m_runTextureCoords.clear();
    m_runFillFlags.clear();
    for (size_t at = first; at < end; ++at) {
        const DrawObject& object = m_drawObjects[at];
        const int vertexCount = object.coords->getVertexCount();
        m_runVertices.append(object.coords->getVertexArray());
        const Color& color = object.state.color;
        const float channels[4] = {color.r(), color.g(), color.b(), color.a()};
        for (int vertex = vertexCount; vertex > 0; --vertex)
            m_runColors.insert(m_runColors.end(), channels, channels + 4);
        if (!textured)
            continue;
        // In a run with a texture the fills need coordinates as well, to keep the arrays in step.
        // Their zeros go unused, and the flag 1 marks those vertices as fills: a fill and a
        // textured rectangle give 12 vertices, with flags six times 1 and six times 0.
        const bool fill = !isTextured(object);
        if (fill)
            m_runTextureCoords.appendZeros(vertexCount);
        else
            m_runTextureCoords.append(object.coords->getTextureCoordArray());
        if (fills)
            m_runFillFlags.insert(m_runFillFlags.end(), static_cast<size_t>(vertexCount), fill ? 1.0f : 0.0f);
    }
    // The run's texture bound; the painter ends in the state of the last
    // draw, as if each was drawn.
    if (textured)
        textured->state.execute(this);
    else
        m_drawObjects[end - 1].state.execute(this);
    g_painter.drawColoredTriangles(m_runVertices, m_runColors, textured ? &m_runTextureCoords : nullptr,
                                   textured && fills ? &m_runFillFlags : nullptr);
    if (textured && textured != &m_drawObjects[end - 1])
        m_drawObjects[end - 1].state.execute(this);
}

void DrawPool::renderFrameBuffer()
{
    // A buffer never sized has nothing to draw into; its users size it.
    if (!m_frameBuffer->isValid())
        return;
    m_frameBuffer->bind();
    drawTakenFrame();
    m_frameBuffer->release();
    if (m_atlas)
        m_atlas->flush();
}

void DrawPool::drawTakenFrame()
{
    // The clock of the kept pictures: their age is counted in replays, not in time.
    ++m_replayCount;
    // What a binding left open in the last replay held is let go.
    m_pictureBuffer.reset();
    for (size_t at = 0; at < m_drawObjects.size();) {
        const size_t end = runEnd(at);
        if (end - at > 1)
            drawRun(at, end);
        else
            drawObject(m_drawObjects[at]);
        // A kept picture stands for the draws of its binding.
        at = std::max(end, at + 1) + std::exchange(m_skippedDraws, 0);
    }
    dropUnusedPictures();
}

// An action does its own drawing and sets its own state; the state stored with it is not applied.
void DrawPool::drawObject(const DrawObject& object)
{
    if (object.action) {
        object.action();
        return;
    }
    if (!object.coords)
        return;
    object.state.execute(this);
    g_painter.drawCoords(*object.coords, Painter::Triangles);
}

// Brings the painter to this state on the main thread. The action runs after the program is set
// and before the texture is. Without a pool there is no atlas to place the texture in.
void PoolState::execute(DrawPool* pool) const
{
    g_painter.setColor(color);
    g_painter.setOpacity(opacity);
    g_painter.setCompositionMode(compositionMode);
    g_painter.setBlendEquation(blendEquation);
    g_painter.setClipRect(clipRect);
    g_painter.setShaderProgram(shaderProgram);
    g_painter.setTransformMatrix(transformMatrix);
    if (action)
        action();
    if (texture) {
        texture->create();
        // Placed before the painter binds it: the first copy in a layer
        // makes the layer's texture, which binds that one.
        TextureAtlas* atlas = pool ? pool->getAtlas().get() : nullptr;
        if (atlas && texture->canCacheInAtlas() && texture->getId() != 0 && !atlas->findRegion(texture->getId()))
            atlas->addTexture(*texture);
        g_painter.setTexture(texture.get());
    } else {
        g_painter.setTexture(textureId, textureMatrixId);
    }
}
