#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stdext/color.h"
#include "stdext/geometry.h"
#include "world/attachableobject.h"
#include "world/declarations.h"
#include "world/position.h"

class ThingType;

class LightReceiver;
class DrawPool;
struct AwareRange;

// What a tile's things make of it, derived on every change of its stack.
enum TileFlags : uint32_t
{
    TileFlagFullGround = 0x1,
    TileFlagNotWalkable = 0x2,
    TileFlagNotPathable = 0x4,
    TileFlagNotSingleDimension = 0x8,
    TileFlagBlockProjectile = 0x10,
    TileFlagDisplacement = 0x20,
    TileFlagLight = 0x200,
    TileFlagTall = 0x400,
    TileFlagWide = 0x800,
    TileFlagTaller = 0x1000,
    TileFlagWider = 0x2000,
    TileFlagLarge = 0x4000,
    TileFlagHookEast = 0x8000,
    TileFlagHookSouth = 0x10000,
    TileFlagCreature = 0x20000,
    TileFlagCommon = 0x40000,
    TileFlagOnTop = 0x80000,
    TileFlagOnBottom = 0x100000,
    TileFlagSingleGroundBorder = 0x200000,
    TileFlagLargeGroundBorder = 0x400000,
    TileFlagElevatedBelow = 0x800000,
    TileFlagIgnoreLook = 0x1000000,
    TileFlagLyingCorpse = 0x2000000
};

// The bits of the map view's draw-flag word that a tile reads and clears;
// the light pass draws with DrawLights alone.
enum TileDrawFlags : uint32_t
{
    TileDrawThings = 0x1,
    TileDrawLights = 0x2,
    TileDrawCreatureParts = 0x1C
};

// One map cell the client knows: its stack of things ordered by stack
// priority, the effects shown on it, the flags its things make, and the
// text, countdown and selection shown over it.
class Tile : public AttachableObject
{
public:
    static constexpr uint32_t MaxTimerMillis = 300000;

    explicit Tile(const Position& position) : m_position(position) {}
    ~Tile() override;

    LuaObjectPtr asLuaObject() override { return shared_from_this(); }
    bool isTile() override { return true; }

    void addThing(const ThingPtr& thing, int stackPos);
    bool removeThing(const ThingPtr& thing);
    void clean();

    ThingPtr getThing(int index) const;
    int getThingStackPos(const ThingPtr& thing) const;
    const std::vector<ThingPtr>& getThings() const { return m_things; }
    int getThingCount() const { return static_cast<int>(m_things.size()); }
    bool isEmpty() const { return m_things.empty(); }
    bool isCompletelyEmpty() const;
    const Position& getPosition() const { return m_position; }
    std::vector<ItemPtr> getItems() const;
    std::vector<ThingPtr> getCreatures() const;
    ThingPtr getGround() const;
    const std::vector<ThingPtr>& getEffects() const;
    ThingPtr getEffect(uint16_t id) const;
    void addWalkingCreature(const ThingPtr& creature);
    void removeWalkingCreature(const ThingPtr& creature);
    const std::vector<ThingPtr>& getWalkingCreatures() const { return m_walkingCreatures; }

    ThingPtr getTopThing() const;
    ThingPtr getTopLookThing() const;
    ThingPtr getTopUseThing() const;
    ThingPtr getTopMultiUseThing() const;
    ThingPtr getTopMoveThing() const;
    ThingPtr getTopCreature(bool checkAround = false) const;

    uint32_t getFlags() const { return m_flags; }
    bool hasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
    bool isWalkable(bool ignoreCreatures = false) const;
    bool isPathable() const { return !hasFlag(TileFlagNotPathable); }
    bool isFullGround() const { return hasFlag(TileFlagFullGround); }
    bool isFullyOpaque() const;
    bool isLookPossible() const { return !hasFlag(TileFlagBlockProjectile); }
    // The local player, from its last predicted position, within the
    // distance (0: any) and with a clear line of sight.
    bool canShoot(int distance) const;
    bool isClickable() const;
    bool hasCreatures() const { return hasFlag(TileFlagCreature); }
    bool hasElevation(int elevation = 1) const { return m_elevatedCount >= elevation; }
    bool hasFloorChange() const;
    bool limitsFloorsView(bool anyBottom = false) const;
    bool hasLargeGround(bool ignoreBorders = false) const;
    int getGroundSpeed() const;
    uint8_t getMinimapColor() const;
    uint8_t getDrawElevation() const { return m_drawElevation; }
    int getFirstCreatureIndex() const { return m_firstCreature; }
    int getLastCreatureIndex() const { return m_lastCreature; }

    // The text object, made on first use; the first one hands the tile to
    // the views after the server beat.
    const StaticTextPtr& setText(const std::string& text, const Color& color);
    std::string getText() const;
    // The countdown's text object; none, with a warning, beyond
    // MaxTimerMillis.
    StaticTextPtr setTimer(uint32_t millis, const Color& color);
    int64_t getTimer() const;
    void setFill(const Color& color) { m_fillColor = color; }
    const Color& getFill() const { return m_fillColor; }
    void select(uint8_t mode = 1);
    void unselect();
    bool isSelected() const { return m_selectionMode != 0; }
    int getHighlightedIndex() const { return m_highlightedIndex; }

    // -- drawing (the map view's passes) ----------------------------------
    // Whether the floors from `firstFloor` up hide this tile; the answers
    // are cached per first floor.
    bool isCovered(uint8_t firstFloor);
    // Whether they hide it and everything on it; `resetCache` forgets both
    // caches first.
    bool isCompletelyCovered(uint8_t firstFloor, bool resetCache);
    // Trims `drawFlags` for a tile at the edge of the view port (distances
    // left, top, right, bottom); whether any flag remains.
    bool canRender(uint32_t& drawFlags, const Position& camera, const AwareRange& viewPort) const;
    // While one lives on a thread, the tiles that thread draws compare with
    // the local player it looked up once instead of each looking it up: a
    // view holds one for the length of its frame.
    class LocalPlayerScope
    {
    public:
        LocalPlayerScope();
        ~LocalPlayerScope();
        // Neither copied nor assigned: the thread points at this one.
        LocalPlayerScope(const LocalPlayerScope&) = delete;

    private:
        const LocalPlayerPtr m_localPlayer;
        const LocalPlayerPtr* const m_outer;
    };

    // Queues the layers of the tile at `dest` into the current pool.
    void draw(const Point& dest, uint32_t drawFlags, LightReceiver* lightView = nullptr);
    // Called before drawing tiles[at] of a run drawn in order: asks for
    // what the draws of the next tiles read, a stage further for each
    // tile (its object, its list of things, their objects), so that their
    // cache misses overlap the draws before them.
    static void prefetchForDraw(const std::vector<TilePtr>& tiles, size_t at);
    // The countdown in seconds with one decimal; empty when none runs.
    std::string getCountdownText() const;
    // The lights of the tile's things, creatures, effects and attached
    // effects (the light pass).
    void drawLight(const Point& dest, LightReceiver* lightView);
    // The countdown and the text over the tile, into the current pool (the
    // foreground-map pass).
    void drawTexts(Point dest);
    // The collection of visible tiles calls it, after setting every tile's
    // draw-top-and-creature flag: a tile under a large lying corpse takes
    // over the creatures and top things of its neighbours.
    void collectLyingCorpseNeighbours();
    void setDrawTopAndCreature(bool draw) { m_drawTopAndCreature = draw; }
    bool isDrawingTopAndCreature() const { return m_drawTopAndCreature; }
    const std::vector<TilePtr>& getCorpseNeighbours() const { return m_corpseNeighbours; }
    const Point& getLastDrawPoint() const { return m_lastDrawPoint; }
    // Whether the tile holds anything a view draws.
    bool hasThingsToDraw() const;

    // Whether tiles raise "onAddThing" and "onRemoveThing"; the game's
    // switch sets it.
    static void setThingLuaCallback(bool enabled);

private:
    // The first slot of the stack that holds the thing (not empty); the
    // stack's size when none does.
    size_t slotOf(const ThingPtr& thing) const;
    // The ground thing (the first, when it is a ground) without a count.
    const Thing* groundThing() const;
    void addEffect(const ThingPtr& effect);
    // A neighbour's creature whose step from this tile is not 0.75 done.
    ThingPtr findCreatureSteppingOff() const;
    // Whether a new effect joins the drawn ones (which it may hide).
    bool admitEffect(const ThingPtr& effect) const;
    // A thing's traits on the tile (tile.cpp), worked out afresh, or kept
    // from before where they still hold.
    static uint64_t joinTraits(Thing& thing);
    static uint64_t traitsOf(Thing& thing, uint64_t revision);
    static bool canDraw(const Thing& thing, uint64_t traits);
    // Thing::isEffect, without a call where the traits know the kind.
    static bool isEffectThing(const Thing& thing);
    // addThing of an item by its priority onto a stack whose census holds,
    // in order and numbered, with room for it: the counts give the place
    // and only the things it moves change.
    void addCounted(const ThingPtr& thing, uint64_t traits, int stackPos, uint16_t version);
    // addThing otherwise: at the place given or found by a scan of the
    // stack, the census kept where it still holds (`counted`).
    void addByScan(const ThingPtr& thing, uint64_t traits, int stackPos, bool counted);
    // What follows a thing's arrival on the stack: its position and
    // onAppear, the tile's elevation, the highlighted thing (from the first
    // common thing a selection would mark, for an item) and the Lua event.
    void appear(const ThingPtr& thing, uint64_t traits, int firstCommon);
    // Adds the flags of a thing that joins the stack.
    void addFlags(uint64_t traits);
    // The census of the stack: how many of its things give each flag, raise
    // the tile and take each rank, counted as they come and go while every
    // thing on it is an item and neither the types nor any item's id
    // changed, so that a removal takes the flags from the counts instead of
    // from each thing, and an addition to a stack in order its place.
    bool censusHolds(uint64_t revision) const;
    void startCensus(uint64_t revision);
    void countIn(uint64_t traits);
    void countOut(uint64_t traits);
    // Counts every thing again; the census holds after it when every thing
    // on the stack is an item.
    void recount(uint64_t revision);
    // The place a thing of this priority takes by priority (after its
    // equals when appending, else before them), from the census's counts
    // of a stack in order.
    size_t countedPlace(int priority, bool append) const;
    // Whether a thing of this priority at `index` keeps the stack in order.
    bool keepsOrder(size_t index, int priority);
    // The first common thing from `begin` to `end` a selection would mark,
    // from the census's traits; -1 for none.
    int firstHighlightedCommon(size_t begin, size_t end) const;
    // Works the flags out again from the stack; restacking, also gives
    // each thing its stack position and selects the highlighted thing.
    void recomputeFlags(bool restack);
    static bool isHighlightedCommon(const Thing& thing, uint64_t traits, bool all);
    // Gives each thing from `from` on its stack position; the first common
    // thing a selection would mark, `firstCommon` when the things before
    // `from` hold it (-1 for none). `counted`: the census holds, and with
    // it every thing's traits.
    int renumberStack(size_t from, int firstCommon, bool counted);
    void rebuildDrawElevation();
    void addDrawElevation(const ThingPtr& thing);
    void resetHighlightedMark();
    void selectHighlighted(uint8_t mode);
    // selectHighlighted(1) from the first common thing it would mark.
    void highlightFirstCommon(int firstCommon);
    // The stack index of the thing a selection marks when no creature
    // stands on the tile; -1 for none.
    int findHighlighted(uint8_t mode) const;
    void drawThing(const ThingPtr& thing, const Point& dest, uint32_t drawFlags, uint8_t& elevation,
                   LightReceiver* lightView);
    // With the thing's type the caller looked up.
    void drawThing(const ThingPtr& thing, ThingType* type, const Point& dest, uint32_t drawFlags,
                   uint8_t& elevation, LightReceiver* lightView);
    void drawCreatures(const Point& dest, uint32_t drawFlags, bool forced, uint8_t elevation,
                       LightReceiver* lightView);
    void drawTop(const Point& dest, uint32_t drawFlags, bool forced);
    // draw past the fill: the things, creatures, effects and attachments.
    void drawStack(const Point& dest, uint32_t drawFlags, LightReceiver* lightView);
    // Whether the tile holds nothing whose draw a record leaves out (a
    // creature, a walking one, the local player, an effect, an attachment,
    // a neighbour's corpse): its draw may be recorded and added again.
    bool canRecordDraw() const;
    // draw by the record of the last one, or recorded for the next; false
    // when nothing was drawn.
    bool drawRecorded(DrawPool& pool, const Point& dest, uint32_t drawFlags, LightReceiver* lightView);
    // After the server beat, the views learn of the tile's texts.
    void scheduleForegroundRegistration();

    std::vector<TilePtr> m_corpseNeighbours;
    std::vector<ThingPtr> m_walkingCreatures;
    std::vector<ThingPtr> m_things;
    std::unique_ptr<std::vector<ThingPtr>> m_effects;
    StaticTextPtr m_timerText;
    StaticTextPtr m_text;
    Color m_fillColor{Color::alpha};
    int64_t m_timerEnd{0};
    uint32_t m_flags{0};
    uint32_t m_censusFlags{0}; // the flags of a count above 0
    uint64_t m_censusRevision{0};
    uint64_t m_censusUnseen{0};
    std::array<uint8_t, 26> m_censusCounts{}; // by flag bit
    uint64_t m_censusRanks{0}; // byte p: the things of stack priority p, as the census's client ranks
    uint8_t m_censusElevated{0};
    bool m_censusValid{false};
    bool m_censusOldClient{false}; // ranked as a client up to 800 ranks
    bool m_censusInOrder{true}; // no thing ranks below the one under it
    // Every thing on the stack stands in no other slot and carries its
    // index as its stack position, so a change renumbers only the things
    // it moves.
    bool m_censusNumbered{true};
    Position m_position;
    uint8_t m_drawElevation{0};
    uint8_t m_elevatedCount{0};
    int16_t m_firstCreature{-1};
    int16_t m_lastCreature{-1};
    int8_t m_highlightedIndex{-1};
    uint8_t m_selectionMode{0};
    Point m_lastDrawPoint;
    // What the tile's last draw added to its pool, while nothing that fed
    // it changed (tiledraw.cpp).
    struct DrawRecord;
    struct DrawRecordDeleter
    {
        void operator()(DrawRecord* record) const;
    };
    std::unique_ptr<DrawRecord, DrawRecordDeleter> m_drawRecord;
    // Bit f: the answer for first floor f is known; bit f + "max-z": it is.
    uint32_t m_coveredCache{0};
    uint32_t m_completelyCoveredCache{0};
    bool m_drawTopAndCreature{true};
};
