// Building the phase textures of a thing type and drawing its frames.
#include "things/thingtypetexture.h"

#include <mutex>

#include "core/readsections.h"
#include "core/workerpool.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/texture.h"
#include "stdext/color.h"
#include "things/lightreceiver.h"
#include "things/texturebuildmode.h"
#include "things/thingtype.h"
#include "things/thingtypetexturebuilder.h"

namespace {

// 3 gives 4, 4 stays 4, and anything below 2 gives 1.
int nextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value)
        power *= 2;
    return power;
}

const TexturePtr& emptyTexture()
{
    static const TexturePtr none;
    return none;
}

// One mutex serves the slots of all types; it is held only for the two pointer writes of a
// publish.
std::mutex& publishMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The types the thread's draws note, while a UseRecorder lives.
thread_local std::vector<ThingType*>* t_usedTypes = nullptr;

} // namespace

// Recorders may nest: the inner one takes over the thread's notes and its destructor gives them
// back to the outer one. They must therefore end in reverse order, on the thread that made them,
// and the list must outlive its recorder.
ThingType::UseRecorder::UseRecorder(std::vector<ThingType*>& types) : m_outer(t_usedTypes)
{
    t_usedTypes = &types;
}

ThingType::UseRecorder::~UseRecorder()
{
    t_usedTypes = m_outer;
}

// Finds the power-of-two grid, measured in sprites, with the smallest area that holds all cells,
// and among equal areas the squarest. For 2x1 cells and 3 of them, 6 sprites are needed: 2x4 is
// found first, 4x2 ties with it and does not replace it, and 8x1 loses with a larger side sum.
Size getTextureGridSize(int width, int height, int cells, int spriteSize)
{
    const int pw = nextPowerOfTwo(width);
    const int ph = nextPowerOfTwo(height);
    // The starting value is also the answer when no candidate is large enough.
    Size best(spriteSize, spriteSize);
    for (int gx = pw; gx <= spriteSize; gx *= 2) {
        for (int gy = ph; gy <= spriteSize; gy *= 2) {
            if (int64_t{gx} * gy < int64_t{pw} * ph * cells)
                continue;
            const int64_t area = int64_t{gx} * gy;
            const int64_t bestArea = int64_t{best.width()} * best.height();
            if (area < bestArea || (area == bestArea && gx + gy < best.width() + best.height()))
                best = Size(gx, gy);
        }
    }
    return best;
}

// Layers vary fastest, then x, y, z and the phase. With w and h both -1 the frame number itself is
// returned; otherwise it is scaled to one tile: in a 2x2 type, frame 3 with w 1 and h 0 gives (3 *
// 2 + 0) * 2 + 1 = 13.
int ThingType::getSpriteIndex(int w, int h, int layer, int x, int y, int z, int phase) const
{
    const int phases = std::max<int>(m_animationPhases, 1);
    const int frame = ((((phase % phases) * m_numPatternZ + z) * m_numPatternY + y) * m_numPatternX + x) * m_layers + layer;
    if (w == -1 && h == -1)
        return frame;
    return (frame * m_size.height() + h) * m_size.width() + w;
}

// Position in a phase's frame list, where x varies fastest and the layer slowest, unlike
// getSpriteIndex. With 4 x patterns and one y and z, x 2 in layer 1 gives 2 + 4 * 1 = 6. The phase
// has no part in it, as each phase has its own list.
int ThingType::getTextureIndex(int layer, int x, int y, int z) const
{
    return x + m_numPatternX * (y + m_numPatternY * (z + m_numPatternZ * layer));
}

bool ThingType::hasTexture(int phase) const
{
    if (phase < 0 || phase >= textureSlotCount())
        return false;
    const auto data = m_textures[phase].owner.load(std::memory_order_acquire);
    // A record may exist without a texture: the idle release keeps the frames and drops the image.
    return data && data->texture;
}

// The returned pointer keeps its record alive even if another one is published meanwhile.
std::shared_ptr<const ThingTextureData> ThingType::getTextureData(int phase) const
{
    if (phase < 0 || phase >= textureSlotCount())
        return nullptr;
    return m_textures[phase].owner.load(std::memory_order_acquire);
}

// The slots must exist and the phase be in range; neither is checked here. A published record is
// never changed, only replaced by another.
void ThingType::publishTextureData(int phase, std::shared_ptr<const ThingTextureData> data)
{
    TextureSlot& slot = m_textures[phase];
    std::shared_ptr<const ThingTextureData> replaced;
    {
        // Two publishers of one slot (a build and the idle release) must
        // leave the plain pointer at the record the slot owns.
        std::lock_guard lock(publishMutex());
        slot.current.store(data.get(), std::memory_order_seq_cst);
        replaced = slot.owner.exchange(std::move(data), std::memory_order_acq_rel);
    }
    s_textureRevision.fetch_add(1, std::memory_order_acq_rel);
    // A read section may still use the old record through its plain pointer, so it is handed over
    // for later release instead of being freed here.
    g_readSections.retire(std::move(replaced));
}

// Checks no bounds and holds no ownership: the caller must have compared the phase with
// textureSlotCount and stay inside a read section while it uses the record.
const ThingTextureData* ThingType::readTextureData(int phase) const
{
    return m_textures[phase].current.load(std::memory_order_seq_cst);
}

bool ThingType::makeTextureSlots(int phase)
{
    // Tested before the one-time creation, so a bad phase cannot use it up. The slot count is then
    // fixed for the life of the type.
    if (phase < 0 || phase >= m_animationPhases)
        return false;
    // Two recording threads may ask at once: one makes them, the other waits.
    std::call_once(m_textureSlotsMade, [this] {
        m_textures = std::vector<TextureSlot>(m_animationPhases);
        // Set after the vector is complete: a thread that sees the flag through the acquire load
        // in textureSlotCount also sees every slot.
        m_textureSlotsReady.store(true, std::memory_order_release);
    });
    return true;
}

// Gives 0 until the slots are made, so callers using it as a bound never touch a vector under
// construction.
int ThingType::textureSlotCount() const
{
    return m_textureSlotsReady.load(std::memory_order_acquire) ? static_cast<int>(m_textures.size()) : 0;
}

// Returns the finished texture or an empty one while a build is under way, so callers must handle
// empty and ask again later.
TexturePtr ThingType::getTexture(int phase)
{
    if (m_null || !makeTextureSlots(phase))
        return emptyTexture();
    m_lastUseMillis.store(g_clock.millis(), std::memory_order_relaxed);
    if (const auto data = getTextureData(phase); data && data->texture)
        return data->texture;

    bool expected = false;
    // One build at a time per type. A caller that finds one running gets the empty texture instead
    // of waiting.
    if (!m_textureLoading.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        return emptyTexture();

    const bool onUiPool = g_drawPool.getCurrentType() == DrawPoolType::FOREGROUND;
    // With protobuf assets the foreground pool builds at once, as does every pool when
    // asynchronous building is off. This path builds only the phase asked for.
    if ((g_gameFeatures.isUsingProtobuf() && onUiPool) || !texturebuildmode::isAsync()) {
        loadTexture(phase);
        m_textureLoading.store(false, std::memory_order_release);
        const auto data = getTextureData(phase);
        return data && data->texture ? data->texture : emptyTexture();
    }

    // The task holds a shared pointer, so the type cannot be destroyed before the build ends.
    const auto self = std::static_pointer_cast<ThingType>(shared_from_this());
    g_workerPool.detach([self] {
        // The flag clears on every way out of the build.
        struct ClearFlag
        {
            ThingType& type;
            ~ClearFlag() { type.m_textureLoading.store(false, std::memory_order_release); }
        } clear{*self};
        // The worker builds all phases, so the later ones are ready when the animation reaches
        // them; loadTexture skips those already built.
        for (int phase = 0; phase < self->textureSlotCount(); ++phase)
            self->loadTexture(phase);
    });
    return emptyTexture();
}

void ThingType::loadTexture(int phase)
{
    if (!makeTextureSlots(phase) || hasTexture(phase))
        return;
    ThingTypeTextureBuilder builder(*this, phase);
    // When the builder returns nothing the slot stays as it was, and a later request tries again.
    if (auto data = builder.build())
        publishTextureData(phase, std::move(data));
}

void ThingType::draw(const Point& dest, int layer, int x, int y, int z, int phase, const Color& color, bool drawThings,
                     LightReceiver* lights)
{
    // Also keeps the modulo below from dividing by zero.
    if (m_null || m_animationPhases == 0)
        return;
    // Most draws ask for a phase in range: no division for them.
    if (phase < 0 || phase >= m_animationPhases)
        phase %= m_animationPhases;
    // A built phase is read once; only a phase without its texture takes
    // getTexture's way, which builds it or starts the build. Inside a read
    // section (a recording) the record is read through its plain pointer.
    const bool inSection = ReadSections::isInside();
    // Outside a read section this owns the record for the whole draw, so data stays valid even if
    // another thread replaces it.
    std::shared_ptr<const ThingTextureData> held;
    const ThingTextureData* data = nullptr;
    if (phase >= 0 && phase < textureSlotCount()) {
        if (inSection) {
            data = readTextureData(phase);
        } else {
            held = getTextureData(phase);
            data = held.get();
        }
    }
    TexturePtr building;
    if (data && data->texture) {
        noteDrawn();
        // A type is noted once per draw, so the list can hold it several times.
        if (t_usedTypes)
            t_usedTypes->push_back(this);
    } else {
        building = getTexture(phase);
        // Read again because getTexture may just have built and published the phase; after
        // starting a worker it usually has no texture yet.
        held = getTextureData(phase);
        data = held.get();
        // What this draw adds comes with the build, not with its inputs.
        g_drawPool.getCurrentPool()->breakCapture();
    }
    const TexturePtr& texture = data && data->texture ? data->texture : building;
    const int frameIndex = getTextureIndex(layer, x, y, z);
    if (!texture || !data || frameIndex < 0 || frameIndex >= static_cast<int>(data->frames.size())) {
        g_drawPool.getCurrentPool()->resetOnlyOnceParameters();
        return;
    }

    const ThingFrameRect& frame = data->frames[frameIndex];
    // The current pool, found once for the scale, the program and the draw.
    DrawPool* pool = g_drawPool.getCurrentPool();
    const float scale = pool->getScaleFactor();
    const int spriteSize = g_gameConfig.getSpriteSize();
    // The sprite extends left and up from the destination tile. For a type 2 tiles wide with
    // 32-pixel sprites, a frame offset of 10, a displacement of 8 and scale 1, a destination x of
    // 100 gives 100 + (10 - 32 - 8) = 70.
    const int left = dest.x + static_cast<int>((frame.offsetX - (getWidth() - 1) * spriteSize - m_displacement.x) * scale);
    const int top = dest.y + static_cast<int>((frame.offsetY - (getHeight() - 1) * spriteSize - m_displacement.y) * scale);
    // Edges are inclusive: a frame from 0 to 31 at scale 2 is 64 pixels wide, so right is left +
    // 63.
    const int right = left + static_cast<int>((frame.right - frame.left + 1) * scale) - 1;
    const int bottom = top + static_cast<int>((frame.bottom - frame.top + 1) * scale) - 1;
    const Rect screen = Rect::fromEdges(left, top, right, bottom);

    if (drawThings) {
        Color drawColor = color;
        // The type's opacity replaces the alpha of the given color instead of multiplying it.
        if (m_opacity < 1.0f)
            drawColor.setAlpha(m_opacity);
        const Rect source = Rect::fromEdges(frame.left, frame.top, frame.right, frame.bottom);
        const PainterShaderProgram* program = pool->getShaderProgram();
        if (program && program->useFramebuffer())
            drawWithFrameBuffer(texture, screen, source, drawColor);
        else if (!screen.isValid() || !source.isValid())
            pool->resetOnlyOnceParameters();
        else
            pool->add(drawColor, texture, {DrawPool::RECT, screen, source, {}, {}, {}, 0});
    } else {
        pool->resetOnlyOnceParameters();
    }

    // Independent of drawThings, so a pass that draws nothing can still collect lights. The source
    // sits at the middle of the frame on screen.
    if (lights && hasLight())
        lights->addLightSource(Point((left + right) / 2, (top + bottom) / 2), m_light, 1.0f);
}

// Draws the frame centred in a square buffer and then places the buffer so that the frame lands
// exactly on dest. A 1x1 type with 32-pixel sprites at scale 1 gets a 64-pixel buffer and margins
// of 16, and the buffer is placed 16 pixels left of and above dest.
void ThingType::drawWithFrameBuffer(const TexturePtr& texture, const Rect& dest, const Rect& source, const Color& color)
{
    const int spriteSize = g_gameConfig.getSpriteSize();
    const int size = static_cast<int>(std::max(2, getWidth() * getHeight()) * spriteSize * g_drawPool.getScaleFactor());
    const int marginX = static_cast<int>((size - dest.width()) * 0.5);
    const int marginY = static_cast<int>((size - dest.height()) * 0.5);
    g_drawPool.bindFrameBuffer(Size(size, size));
    g_drawPool.addTexturedRect(Rect(marginX, marginY, dest.width(), dest.height()), texture, source, color);
    g_drawPool.releaseFrameBuffer(Rect(dest.left() - marginX, dest.top() - marginY, size, size));
    g_drawPool.resetShaderProgram();
}

void ThingType::releaseTexturesIfIdle(int64_t idleMillis)
{
    // Phase 0 stands for the whole type here. A type idle for exactly the limit keeps its
    // textures.
    if (!hasTexture(0) || g_clock.millis() - m_lastUseMillis.load(std::memory_order_relaxed) <= idleMillis)
        return;
    for (int phase = 0; phase < textureSlotCount(); ++phase) {
        const auto data = getTextureData(phase);
        if (!data || !data->texture)
            continue;
        // A new record is made because readers may be using the old one. It keeps the frame
        // rectangles, and its missing texture makes the next draw go through getTexture and build
        // again.
        auto kept = std::make_shared<ThingTextureData>();
        kept->frames = data->frames;
        publishTextureData(phase, std::move(kept));
    }
}

int ThingType::getExactSizeFor(int layer, int x, int y, int z, int phase)
{
    // Gives 0 while the texture is still being built, so 0 does not mean an empty sprite. The
    // request also counts as a use and postpones the idle release.
    if (m_null || !getTexture(phase))
        return 0;
    const auto data = getTextureData(phase);
    if (!data || data->frames.empty())
        return 0;
    // An index outside the list is clamped to its first or last frame; the list is known not to be
    // empty here.
    const size_t index = std::min<size_t>(static_cast<size_t>(std::max(getTextureIndex(layer, x, y, z), 0)), data->frames.size() - 1);
    const ThingFrameRect& frame = data->frames[index];
    // Measures from the frame's offset to the far edge of its cell: a cell from 0 to 63 with
    // offset 20 gives 63 - 0 - 20 + 1 = 44. The larger of the two sides is returned.
    const int w = frame.cellRight - frame.cellLeft - frame.offsetX + 1;
    const int h = frame.cellBottom - frame.offsetY - frame.cellTop + 1;
    return std::max(w, h);
}

// Measures the first frame of phase 0 and remembers the result, so later calls need no texture,
// even after an idle release.
int ThingType::getExactHeight()
{
    if (m_null)
        return 0;
    // 0 means not measured yet; a measurement cut short by a running build stores nothing and is
    // repeated on the next call.
    if (m_exactHeight != 0)
        return m_exactHeight;
    if (!getTexture(0))
        return 0;
    const auto data = getTextureData(0);
    if (!data || data->frames.empty())
        return 0;
    const ThingFrameRect& frame = data->frames.front();
    m_exactHeight = static_cast<uint8_t>(frame.cellBottom - frame.offsetY - frame.cellTop + 1);
    return m_exactHeight;
}
