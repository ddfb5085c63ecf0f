#include <algorithm>

#include <absl/container/inlined_vector.h>
#include <fmt/format.h>

#include "core/clock.h"
#include "features/gameconfig.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolcapture.h"
#include "graphics/drawpoolmanager.h"
#include "world/creature.h"
#include "world/effectsources.h"
#include "world/localplayer.h"
#include "world/lookrevision.h"
#include "world/map.h"
#include "world/statictext.h"
#include "world/thing.h"
#include "world/tile.h"
#include "world/worldlookups.h"

namespace {

// Draw orders of the map pool: grounds first, their borders next, the rest
// third, effects on top of it all when asked.
constexpr uint8_t OrderGround = 0;
constexpr uint8_t OrderBorder = 1;
constexpr uint8_t OrderThing = 2;
constexpr uint8_t OrderEffectOnTop = 3;

constexpr uint32_t LightPass = TileDrawLights;

// A tile's countdown sits over its text, one line apart, both within this
// many pixels of the point.
constexpr int CountdownLift = 8;
constexpr int TextLineStep = 16;
constexpr int TextReach = 64;

void raiseElevation(uint8_t& elevation, const ThingType* type)
{
    if (!type || !type->hasElevation())
        return;
    elevation = static_cast<uint8_t>(std::min<int>(g_gameConfig.getTileMaxElevation(), elevation + type->getElevation()));
}

Point elevated(const Point& dest, uint8_t elevation, float scale)
{
    const int shift = static_cast<int>(elevation * scale);
    return Point(dest.x - shift, dest.y - shift);
}

Point elevated(const Point& dest, uint8_t elevation)
{
    return elevated(dest, elevation, g_drawPool.getScaleFactor());
}

// The order from the thing's type, looked up once by the caller; the
// thing's kind is asked only where the type leaves the order open.
uint8_t drawOrderOf(const Thing& thing, const ThingType* type)
{
    if (type && (type->isSingleGround() || type->isSingleGroundBorder()) && !thing.isCreature())
        return type->isSingleGround() ? OrderGround : OrderBorder;
    if (thing.isEffect() && g_effectSources.isDrawingEffectsOnTop())
        return OrderEffectOnTop;
    return OrderThing;
}

// The local player of the innermost scope on the thread, if any.
thread_local const LocalPlayerPtr* t_scopeLocalPlayer = nullptr;

constexpr int CacheLine = 64;

void prefetchLines(const void* object, size_t bytes)
{
    const auto* at = static_cast<const char*>(object);
    for (size_t line = 0; line < bytes; line += CacheLine)
        __builtin_prefetch(at + line);
}

// The lines of an item's object its draw reads, its first three (see
// Thing's fields).
void prefetchObject(const Thing* thing)
{
    prefetchLines(thing, 3 * CacheLine);
}

} // namespace

Tile::LocalPlayerScope::LocalPlayerScope() : m_localPlayer(g_worldLookups.findLocalPlayer()), m_outer(t_scopeLocalPlayer)
{
    t_scopeLocalPlayer = &m_localPlayer;
}

Tile::LocalPlayerScope::~LocalPlayerScope()
{
    t_scopeLocalPlayer = m_outer;
}

// What a tile's draw added to its pool and what that was made of: the
// things by address, the counts of the changes of their looks, their types
// and textures, and what the tile and its point give.
struct Tile::DrawRecord
{
    enum State : uint8_t
    {
        // Nothing recorded that holds.
        None,
        // `capture` is what the draw adds.
        Captured,
        // A thing draws what changes by itself: drawn each time.
        Unsteady,
        // Changed at the last draw: captured if the next finds it the same.
        Changed,
    };
    struct Key
    {
        uint64_t looks{0};
        uint64_t types{0};
        uint64_t textures{0};
        Point dest;
        uint32_t drawFlags{0};
        uint32_t tileFlags{0};
        int spriteSize{0};
        int maxElevation{0};
        bool drawTopAndCreature{false};

        bool operator==(const Key&) const = default;
    };

    Key key;
    State state{None};
    static constexpr size_t InlineThings = 4;
    static constexpr size_t InlineTypes = 3;
    // Inline for a tile's few things, so that the record is one block.
    absl::InlinedVector<const Thing*, InlineThings> things;
    // The types whose draws noted their use, noted again by each addition.
    absl::InlinedVector<ThingType*, InlineTypes> types;
    DrawPoolCapture capture;

    // The lines the record's lists lie in, outside it for a tile of many
    // things or draws.
    void prefetch() const
    {
        if (things.size() > InlineThings)
            prefetchLines(things.data(), things.size() * sizeof(const Thing*));
        if (types.size() > InlineTypes)
            prefetchLines(types.data(), types.size() * sizeof(ThingType*));
        capture.prefetch();
    }
};

void Tile::DrawRecordDeleter::operator()(DrawRecord* record) const
{
    delete record;
}

void Tile::prefetchForDraw(const std::vector<TilePtr>& tiles, size_t at)
{
    // The stages lie a tile apart: each reads only what the one before
    // asked for a tile earlier.
    constexpr size_t ObjectAhead = 5;
    constexpr size_t ListAhead = 3;
    constexpr size_t ThingsAhead = 1;
    if (at + ObjectAhead < tiles.size())
        prefetchLines(tiles[at + ObjectAhead].get(), sizeof(Tile));
    if (at + ListAhead < tiles.size()) {
        const Tile& tile = *tiles[at + ListAhead];
        const std::vector<ThingPtr>& things = tile.m_things;
        if (!things.empty())
            prefetchLines(things.data(), things.size() * sizeof(ThingPtr));
        if (tile.m_drawRecord)
            prefetchLines(tile.m_drawRecord.get(), sizeof(DrawRecord));
    }
    if (at + ThingsAhead < tiles.size()) {
        // A tile drawn by its record reads the record's lists, not its things.
        const Tile& tile = *tiles[at + ThingsAhead];
        if (const DrawRecord* record = tile.m_drawRecord.get(); record && record->state == DrawRecord::Captured) {
            record->prefetch();
        } else {
            for (const ThingPtr& thing : tile.m_things)
                prefetchObject(thing.get());
        }
    }
}

bool Tile::hasThingsToDraw() const
{
    return !m_things.empty() || !m_walkingCreatures.empty() || (m_effects && !m_effects->empty()) ||
        hasAttachedEffects();
}

bool Tile::canRender(uint32_t& drawFlags, const Position& camera, const AwareRange& viewPort) const
{
    const int dz = static_cast<int8_t>(m_position.z - camera.z);
    const int x = m_position.x + dz;
    const int y = m_position.y + dz;
    const bool spilling = (m_elevatedCount >= 1 && hasFlag(TileFlagElevatedBelow)) || !m_walkingCreatures.empty();
    const bool wideSpill = hasFlag(TileFlagWide) && hasFlag(TileFlagDisplacement) && m_elevatedCount >= 1 &&
        hasFlag(TileFlagElevatedBelow);

    const bool inside = camera.x - x < viewPort.left &&
        (x - camera.x != viewPort.right || hasFlag(TileFlagWide) || hasFlag(TileFlagDisplacement) || spilling) &&
        camera.y - y < viewPort.top &&
        (y - camera.y != viewPort.bottom || hasFlag(TileFlagWider) || hasFlag(TileFlagTall) ||
         hasFlag(TileFlagDisplacement) || spilling) &&
        (hasFlag(TileFlagTaller) || (y - camera.y <= viewPort.bottom && (x - camera.x <= viewPort.right || wideSpill)));
    if (!inside) {
        drawFlags &= ~TileDrawThings;
        if (!hasFlag(TileFlagLight))
            drawFlags &= ~TileDrawLights;
        if (!hasCreatures())
            drawFlags &= ~TileDrawCreatureParts;
    }
    return drawFlags != 0;
}

void Tile::drawThing(const ThingPtr& thing, const Point& dest, uint32_t drawFlags, uint8_t& elevation,
                     LightReceiver* lightView)
{
    drawThing(thing, thing->getThingType(), dest, drawFlags, elevation, lightView);
}

void Tile::drawThing(const ThingPtr& thing, ThingType* type, const Point& dest, uint32_t drawFlags,
                     uint8_t& elevation, LightReceiver* lightView)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    const Point at = elevated(dest, elevation, pool->getScaleFactor());
    if (drawFlags == LightPass) {
        thing->drawLight(at, lightView);
        return;
    }
    pool->setDrawOrder(drawOrderOf(*thing, type));
    thing->drawWithType(type, at, (drawFlags & TileDrawThings) != 0, lightView);
    raiseElevation(elevation, type);
    pool->setDrawOrder(0);
}

void Tile::draw(const Point& dest, uint32_t drawFlags, LightReceiver* lightView)
{
    m_lastDrawPoint = dest;
    if (m_fillColor.a() > 0.f) {
        const int size = g_gameConfig.getSpriteSize();
        g_drawPool.addFilledRect(Rect(dest, Size(size, size)), m_fillColor);
        return;
    }
    if (!canRecordDraw() || !drawRecorded(*g_drawPool.getCurrentPool(), dest, drawFlags, lightView))
        drawStack(dest, drawFlags, lightView);
}

bool Tile::canRecordDraw() const
{
    if (hasCreatures() || !m_walkingCreatures.empty() || (m_effects && !m_effects->empty()) || hasAttachments() ||
        !m_corpseNeighbours.empty())
        return false;
    if (!m_drawTopAndCreature)
        return true;
    // drawCreatures draws the local player where he is told to stand.
    LocalPlayerPtr lookedUp;
    if (!t_scopeLocalPlayer)
        lookedUp = g_worldLookups.findLocalPlayer();
    const LocalPlayerPtr& localPlayer = t_scopeLocalPlayer ? *t_scopeLocalPlayer : lookedUp;
    return !localPlayer || localPlayer->getLastPredictedPosition() != m_position;
}

bool Tile::drawRecorded(DrawPool& pool, const Point& dest, uint32_t drawFlags, LightReceiver* lightView)
{
    // Read before the things: a change while they are drawn is a change.
    DrawRecord::Key key;
    key.looks = LookRevision::current();
    key.types = ThingType::getRevision();
    key.textures = ThingType::getTextureRevision();
    key.dest = dest;
    key.drawFlags = drawFlags;
    key.tileFlags = m_flags;
    key.spriteSize = g_gameConfig.getSpriteSize();
    key.maxElevation = g_gameConfig.getTileMaxElevation();
    key.drawTopAndCreature = m_drawTopAndCreature;

    if (!m_drawRecord)
        m_drawRecord.reset(new DrawRecord);
    DrawRecord& record = *m_drawRecord;
    const bool sameThings = record.things.size() == m_things.size() &&
        std::equal(m_things.begin(), m_things.end(), record.things.begin(),
                   [](const ThingPtr& thing, const Thing* recorded) { return thing.get() == recorded; });
    if (!sameThings || record.key != key) {
        // Captured only once a draw finds the tile as the last left it: one
        // that changes at every draw (the camera walking, a look changing
        // each frame) would pay a capture each time and never add it again.
        record.key = key;
        record.state = DrawRecord::Changed;
        record.things.clear();
        for (const ThingPtr& thing : m_things)
            record.things.push_back(thing.get());
        return false;
    }
    if (record.state == DrawRecord::Unsteady)
        return false;
    if (record.state == DrawRecord::Captured && pool.canAddCaptured(record.capture)) {
        for (ThingType* type : record.types)
            type->noteDrawn();
        pool.addCaptured(record.capture);
        return true;
    }

    record.state = DrawRecord::None;
    const bool steady = std::all_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) {
        return thing->hasSteadyLook(thing->getThingType());
    });
    if (!steady) {
        record.state = DrawRecord::Unsteady;
        return false;
    }
    // The thread's list of the types drawn, kept for its storage.
    thread_local std::vector<ThingType*> drawnTypes;
    drawnTypes.clear();
    {
        // Ended on every way out: the pool must not keep the record's capture.
        struct Capturing
        {
            DrawPool& pool;
            bool open{true};
            ~Capturing()
            {
                if (open)
                    pool.endCapture();
            }
            bool end()
            {
                open = false;
                return pool.endCapture();
            }
        } capturing{pool};
        const ThingType::UseRecorder recorder(drawnTypes);
        pool.beginCapture(record.capture);
        drawStack(dest, drawFlags, lightView);
        if (!capturing.end())
            return true;
    }
    std::sort(drawnTypes.begin(), drawnTypes.end());
    drawnTypes.erase(std::unique(drawnTypes.begin(), drawnTypes.end()), drawnTypes.end());
    record.types.assign(drawnTypes.begin(), drawnTypes.end());
    record.state = DrawRecord::Captured;
    return true;
}

void Tile::drawStack(const Point& dest, uint32_t drawFlags, LightReceiver* lightView)
{
    // Each thing lies apart in memory, and its draw reads fields across its
    // object: asked for at once, their cache misses overlap instead of
    // queueing one after another.
    for (const ThingPtr& thing : m_things)
        prefetchObject(thing.get());

    uint8_t elevation = 0;
    size_t bottom = 0;
    for (; bottom < m_things.size(); ++bottom) {
        const ThingPtr& thing = m_things[bottom];
        // Ground, border or on bottom (never a creature), read from the one
        // type lookup the draw uses too.
        constexpr uint64_t BottomBits = 0x7;
        ThingType* type = thing->getThingType();
        if (!type || (type->getFlags() & BottomBits) == 0 || thing->isCreature())
            break;
        drawThing(thing, type, dest, drawFlags, elevation, nullptr);
    }

    drawAttachedEffect(dest, dest, lightView, false);

    if (hasFlag(TileFlagCommon)) {
        // The things the first loop drew lie on the bottom, never common:
        // the walk down stops above them.
        const auto drawnBottom = static_cast<std::ptrdiff_t>(std::min(bottom, m_things.size()));
        for (auto it = m_things.rbegin(); it != m_things.rend() - drawnBottom; ++it) {
            // Thing::isCommon from the one type lookup the draw uses too.
            ThingType* type = (*it)->getThingType();
            const uint64_t flags = type ? type->getFlags() : 0;
            if (Thing::isCommonBy(flags, (*it)->isCreature()))
                drawThing(*it, type, dest, drawFlags, elevation, nullptr);
        }
    }

    for (const TilePtr& neighbour : m_corpseNeighbours) {
        neighbour->drawCreatures(neighbour->m_lastDrawPoint, drawFlags, true, elevation, nullptr);
        neighbour->drawTop(neighbour->m_lastDrawPoint, drawFlags, true);
    }
    drawCreatures(dest, drawFlags, false, elevation, nullptr);
    drawTop(dest, drawFlags, false);

    drawAttachedEffect(dest, dest, lightView, true);
    drawAttachedParticles(dest);
}

void Tile::drawCreatures(const Point& dest, uint32_t drawFlags, bool forced, uint8_t elevation,
                         LightReceiver* lightView)
{
    if (!forced && !m_drawTopAndCreature)
        return;
    LocalPlayerPtr lookedUp;
    if (!t_scopeLocalPlayer)
        lookedUp = g_worldLookups.findLocalPlayer();
    const LocalPlayerPtr& localPlayer = t_scopeLocalPlayer ? *t_scopeLocalPlayer : lookedUp;
    bool localPlayerDrawn = false;
    if (hasCreatures()) {
        for (const ThingPtr& thing : m_things) {
            if (!thing->isCreature())
                continue;
            const auto& creature = static_cast<const Creature&>(*thing);
            if (creature.isWalking())
                continue;
            if (thing->isLocalPlayer()) {
                if (localPlayer.get() != thing.get() || localPlayer->getLastPredictedPosition() != m_position)
                    continue;
                localPlayerDrawn = true;
            }
            drawThing(thing, dest, drawFlags, elevation, lightView);
        }
    }

    DrawPool* pool = g_drawPool.getCurrentPool();
    const int spriteSize = g_gameConfig.getSpriteSize();
    const float scale = pool->getScaleFactor();
    pool->setDrawOrder(OrderThing);
    for (const ThingPtr& thing : m_walkingCreatures) {
        const auto& creature = static_cast<Creature&>(*thing);
        const Position at = creature.getPosition();
        const int lift = creature.getDrawElevation();
        const Point point(dest.x + static_cast<int>(((at.x - m_position.x) * spriteSize - lift) * scale),
                          dest.y + static_cast<int>(((at.y - m_position.y) * spriteSize - lift) * scale));
        if (drawFlags == LightPass)
            thing->drawLight(point, lightView);
        else
            thing->draw(point, (drawFlags & TileDrawThings) != 0, lightView);
    }
    pool->setDrawOrder(0);

    if (!localPlayerDrawn && localPlayer && !localPlayer->isWalking() &&
        localPlayer->getLastPredictedPosition() == m_position)
        drawThing(localPlayer, dest, drawFlags, elevation, lightView);
}

void Tile::drawTop(const Point& dest, uint32_t drawFlags, bool forced)
{
    if (!forced && !m_drawTopAndCreature)
        return;
    uint8_t elevation = 0;
    const uint32_t flags = drawFlags & TileDrawThings;
    if (m_effects) {
        for (const ThingPtr& effect : *m_effects)
            drawThing(effect, dest, flags, elevation, nullptr);
    }
    if (hasFlag(TileFlagOnTop)) {
        for (const ThingPtr& thing : m_things) {
            if (thing->isOnTop())
                drawThing(thing, dest, flags, elevation, nullptr);
        }
    }
}

void Tile::collectLyingCorpseNeighbours()
{
    // The view set every collected tile's own flag before: a neighbour in
    // another shard may be cleared before or after it is collected.
    m_corpseNeighbours.clear();
    if (!hasFlag(TileFlagLyingCorpse))
        return;
    int wide = 0;
    int tall = 0;
    for (const ThingPtr& thing : m_things) {
        if (!thing->isLyingCorpse())
            continue;
        wide = std::max(wide, thing->getWidth() - 1);
        tall = std::max(tall, thing->getHeight() - 1);
    }
    for (int i = -wide; i <= 0; ++i) {
        for (int j = -tall; j <= 0; ++j) {
            if (i == 0 && j == 0)
                continue;
            if (const TilePtr& neighbour = g_map.getTile(Position(m_position.x + i, m_position.y + j, m_position.z))) {
                neighbour->m_drawTopAndCreature = false;
                m_corpseNeighbours.push_back(neighbour);
            }
        }
    }
}

std::string Tile::getCountdownText() const
{
    if (!m_timerText || g_clock.millis() >= m_timerEnd)
        return {};
    return fmt::format("{:.1f}", (m_timerEnd - g_clock.millis()) / 1000.0);
}

void Tile::drawLight(const Point& dest, LightReceiver* lightView)
{
    uint8_t elevation = 0;
    for (const ThingPtr& thing : m_things) {
        if (thing->isCreature())
            continue;
        thing->drawLight(elevated(dest, elevation), lightView);
        raiseElevation(elevation, thing->getThingType());
    }
    drawCreatures(dest, LightPass, true, elevation, lightView);
    if (m_effects) {
        for (const ThingPtr& effect : *m_effects)
            effect->draw(elevated(dest, elevation), false, lightView);
    }
    drawAttachedLights(dest, lightView);
}

void Tile::drawTexts(Point dest)
{
    // The area a tile's text keeps inside, around the point.
    const auto around = [](const Point& at) { return Rect(at.x - TextReach, at.y - TextReach, 2 * TextReach, 2 * TextReach); };
    const bool hasText = m_text && m_text->hasText();
    if (const std::string countdown = getCountdownText(); !countdown.empty()) {
        if (hasText)
            dest.y -= CountdownLift;
        m_timerText->setText(countdown);
        m_timerText->drawText(dest, around(dest));
        dest.y += TextLineStep;
    }
    if (hasText)
        m_text->drawText(dest, around(dest));
}
