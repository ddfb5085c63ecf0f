#include "world/tile.h"

#include <algorithm>
#include <bit>

#include "core/clock.h"
#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "lua/luacalls.h"
#include "things/thingtype.h"
#include "world/creature.h"
#include "world/effect.h"
#include "world/effectsources.h"
#include "world/item.h"
#include "world/creaturewalkvalues.h"
#include "world/map.h"
#include "world/statictext.h"
#include "world/thing.h"

namespace {

constexpr Color SelectionColor{255, 255, 0, 255};

bool s_thingLuaCallback = false;

// A thing's traits on its tile: the tile flags it adds (all but the
// elevated-below flag, which depends on its place, and with the lying
// corpse flag whatever the features say), and above them its stack
// priority after client 800 and what stacking, elevation and highlighting
// ask of it.
constexpr uint64_t TileFlagBits = 0xFFFFFFFF;
constexpr int TraitPriorityShift = 32;
constexpr uint64_t TraitPriority = uint64_t{0x7} << TraitPriorityShift;
constexpr uint64_t TraitSplash = uint64_t{1} << 35;
constexpr uint64_t TraitElevation = uint64_t{1} << 36;
constexpr uint64_t TraitElevatesTile = uint64_t{1} << 37; // an item with elevation
constexpr uint64_t TraitUsable = uint64_t{1} << 38;
constexpr uint64_t TraitItem = uint64_t{1} << 39;
constexpr uint64_t TraitDrawableType = uint64_t{1} << 40; // a type with some opacity
constexpr uint64_t TraitEffect = uint64_t{1} << 41;
// The traits were worked out at least once: the kind bits (item, effect)
// hold for good, as a thing never changes its kind.
constexpr uint64_t TraitKnown = uint64_t{1} << 42;

uint64_t workOutTraits(const Thing& thing)
{
    const ThingType* thingType = thing.getThingType();
    const bool creature = thing.isCreature();
    // Thing::getTypeFlags from the type read here.
    const uint64_t type = thingType ? thingType->getFlags() & (creature ? ~uint64_t{0xF} : ~uint64_t{0}) : 0;
    const auto has = [type](int bit) { return ((type >> bit) & 1) != 0; };
    uint64_t traits = TraitKnown | uint64_t{Thing::stackPriorityOf(type, creature, false)} << TraitPriorityShift;
    if (thing.isEffect())
        traits |= TraitEffect;
    if (has(22))
        traits |= TileFlagLight;
    if (has(25))
        traits |= TileFlagDisplacement;
    if (Thing::isCommonBy(type, creature))
        traits |= TileFlagCommon;
    if (has(3))
        traits |= TileFlagOnTop;
    if (creature)
        traits |= TileFlagCreature;
    const Size size = thingType ? thingType->getSize() : Size(-1, -1);
    const int width = size.width();
    const int height = size.height();
    const bool single = width * height == 1;
    if (has(1) && single)
        traits |= TileFlagSingleGroundBorder;
    if (has(1) && width + height == 4)
        traits |= TileFlagLargeGroundBorder;
    if (has(27))
        traits |= TileFlagLyingCorpse;
    if (has(2)) {
        traits |= TileFlagOnBottom;
        if (has(19))
            traits |= TileFlagHookSouth;
        if (has(20))
            traits |= TileFlagHookEast;
    }
    if (has(32))
        traits |= TileFlagIgnoreLook;
    if (!single || has(26) || has(25))
        traits |= TileFlagNotSingleDimension;
    if (height > 1)
        traits |= TileFlagTall;
    if (height > 2)
        traits |= TileFlagTaller;
    if (width > 1)
        traits |= TileFlagWide;
    if (width > 2)
        traits |= TileFlagWider;
    if (has(12))
        traits |= TraitSplash;
    if (has(26))
        traits |= TraitElevation;
    if (has(35))
        traits |= TraitUsable;
    if (thingType && thingType->getOpacity() > 0.003f)
        traits |= TraitDrawableType;
    if (!thing.isItem())
        return traits;
    traits |= TraitItem;
    if (width > 1 && height > 1)
        traits |= TileFlagLarge;
    if (has(13))
        traits |= TileFlagNotWalkable;
    if (has(16))
        traits |= TileFlagNotPathable;
    if (has(15))
        traits |= TileFlagBlockProjectile;
    if (has(31))
        traits |= TileFlagFullGround;
    if (has(26))
        traits |= TraitElevatesTile;
    return traits;
}

int priorityOf(uint64_t traits, bool oldClient)
{
    if (oldClient && (traits & TraitSplash))
        return StackPriorityGround;
    return static_cast<int>((traits & TraitPriority) >> TraitPriorityShift);
}

// The flags of the traits the tile takes: the lying corpse flag only
// where the features have it.
uint32_t tileFlagsOf(uint64_t traits)
{
    uint32_t flags = static_cast<uint32_t>(traits & TileFlagBits);
    if ((flags & TileFlagLyingCorpse) && g_gameFeatures.getFeature(GameFeatures::FeatureNoLyingCorpseFlag))
        flags &= ~uint32_t{TileFlagLyingCorpse};
    return flags;
}

// Whether a thing placed by its priority goes after its equals (else
// before them): ground up to top things and, from 854 on, creatures keep
// their arrival order; common items stack newest first.
bool appendsByPriority(int priority, int stackPos, uint16_t version)
{
    return stackPos == -2 || priority <= StackPriorityOnTop || (priority == StackPriorityCreature && version >= 854);
}

// A stack's slots move by passing their pointers along the run in one
// carried pair: unlike vector::insert and erase, no slot is emptied,
// checked and filled again on the way. `Number`: each thing moved takes
// its new index as its stack position on the way.
template<bool Number>
[[gnu::always_inline]] inline void insertSlot(std::vector<ThingPtr>& things, size_t at, const ThingPtr& thing)
{
    // Room first: a growth that fails leaves the stack as it was.
    things.push_back(thing);
    ThingPtr carried;
    carried.swap(things.back());
    for (size_t i = at; i + 1 < things.size(); ++i) {
        carried.swap(things[i]);
        if constexpr (Number)
            carried->setStackPos(static_cast<int8_t>(i + 1));
    }
    things.back().swap(carried);
}

template<bool Number>
[[gnu::always_inline]] inline ThingPtr eraseSlot(std::vector<ThingPtr>& things, size_t at)
{
    ThingPtr carried;
    carried.swap(things.back());
    for (size_t i = things.size() - 1; i-- > at;) {
        if constexpr (Number)
            carried->setStackPos(static_cast<int8_t>(i));
        carried.swap(things[i]);
    }
    things.pop_back();
    return carried;
}

} // namespace

uint64_t Tile::joinTraits(Thing& thing)
{
    thing.m_tileTraitsRevision = ThingType::getRevision();
    thing.m_tileTraits = workOutTraits(thing);
    return thing.m_tileTraits;
}

uint64_t Tile::traitsOf(Thing& thing, uint64_t revision)
{
    // An item's type follows from its id alone, a creature's from its
    // outfit: an item's traits hold until its id or the types change.
    if ((thing.m_tileTraits & TraitItem) && thing.m_tileTraitsRevision == revision)
        return thing.m_tileTraits;
    return joinTraits(thing);
}

bool Tile::isEffectThing(const Thing& thing)
{
    const uint64_t traits = thing.m_tileTraits;
    return (traits & TraitKnown) ? (traits & TraitEffect) != 0 : thing.isEffect();
}

bool Tile::canDraw(const Thing& thing, uint64_t traits)
{
    // Thing::canDraw with the type's part read from the traits.
    return (traits & TraitDrawableType) && thing.m_drawable && thing.m_id != 0;
}

bool Tile::isHighlightedCommon(const Thing& thing, uint64_t traits, bool all)
{
    return (traits & TileFlagCommon) && canDraw(thing, traits) &&
        (all || !(traits & TileFlagIgnoreLook) || (traits & (TraitUsable | TileFlagLight)));
}

void Tile::setThingLuaCallback(bool enabled) { s_thingLuaCallback = enabled; }

Tile::~Tile()
{
    // Things others hold outlive the tile, in one slot less.
    for (const ThingPtr& thing : m_things)
        --thing->m_stackSlots;
}

void Tile::addThing(const ThingPtr& thing, int stackPos)
{
    if (!thing)
        return;
    if (isEffectThing(*thing)) {
        addEffect(thing);
        return;
    }

    const uint64_t revision = ThingType::getRevision();
    const uint64_t traits = traitsOf(*thing, revision);
    if (m_things.empty())
        startCensus(revision);
    // In a second slot the thing is numbered by two stacks in turn: the
    // census of neither holds its numbers any longer.
    if (thing->m_stackSlots != 0)
        Thing::s_unseenStackChanges.fetch_add(1, std::memory_order_relaxed);
    const bool counted = (traits & TraitItem) && censusHolds(revision) && m_things.size() < 255;
    if (counted && m_censusNumbered && m_censusInOrder && (stackPos < 0 || stackPos == 255) &&
        m_things.size() <= g_gameConfig.getTileMaxThings()) {
        const uint16_t version = g_gameFeatures.getClientVersion();
        if ((version <= 800) == m_censusOldClient) {
            addCounted(thing, traits, stackPos, version);
            return;
        }
    }
    addByScan(thing, traits, stackPos, counted);
}

void Tile::addByScan(const ThingPtr& thing, uint64_t traits, int stackPos, bool counted)
{
    const uint64_t revision = ThingType::getRevision();
    const auto count = static_cast<uint8_t>(m_things.size());
    // The things below the new one keep their places: the pass that finds
    // its place numbers them and looks among them for the first common
    // thing a selection would mark.
    int firstCommon = -1;
    size_t numbered = 0;
    const auto number = [&](size_t i, uint64_t thingTraits) {
        Thing& below = *m_things[i];
        below.setStackPos(static_cast<int8_t>(i));
        if (firstCommon == -1 && isHighlightedCommon(below, thingTraits, false))
            firstCommon = static_cast<int>(i);
    };
    size_t index = count;
    if (stackPos >= 0 && stackPos != 255) {
        index = std::min<size_t>(stackPos, count);
        for (; numbered < index; ++numbered)
            number(numbered, traitsOf(*m_things[numbered], revision));
        if (counted && m_censusInOrder)
            m_censusInOrder = keepsOrder(index, priorityOf(traits, m_censusOldClient));
    } else {
        const uint16_t version = g_gameFeatures.getClientVersion();
        const bool oldClient = version <= 800;
        const int priority = priorityOf(traits, oldClient);
        const bool append = appendsByPriority(priority, stackPos, version);
        if (counted && m_censusInOrder && oldClient == m_censusOldClient) {
            // In order, the counts give the place. After client 800 only
            // things that rank last are common, so none below it is one
            // unless it joins its equals at their top.
            index = countedPlace(priority, append);
            const bool commonBelow = oldClient || (append && priority == StackPriorityOther);
            if (commonBelow) {
                for (; numbered < index; ++numbered)
                    number(numbered, traitsOf(*m_things[numbered], revision));
            } else if (m_censusNumbered) {
                numbered = index;
            } else {
                for (; numbered < index; ++numbered)
                    m_things[numbered]->setStackPos(static_cast<int8_t>(numbered));
            }
        } else {
            for (; numbered < m_things.size(); ++numbered) {
                const uint64_t otherTraits = traitsOf(*m_things[numbered], revision);
                const int other = priorityOf(otherTraits, oldClient);
                if (append ? other > priority : other >= priority) {
                    index = numbered;
                    break;
                }
                number(numbered, otherTraits);
            }
            // A count past 255 wraps: the place is then below things numbered.
            if (numbered > index) {
                numbered = 0;
                firstCommon = -1;
            }
            // Ranked as the census's client does not rank, the place may
            // break its order.
            if (oldClient != m_censusOldClient)
                m_censusInOrder = false;
        }
    }
    if (counted)
        countIn(traits);
    else
        m_censusValid = false;

    resetHighlightedMark();
    // Numbered, the things below keep their places and the insertion
    // numbers those it moves.
    const bool renumbered = counted && m_censusNumbered && numbered == index;
    if (renumbered) {
        insertSlot<true>(m_things, index, thing);
        thing->setStackPos(static_cast<int8_t>(index));
    } else {
        insertSlot<false>(m_things, index, thing);
    }
    ++thing->m_stackSlots;

    const auto at = static_cast<int16_t>(index);
    if (m_firstCreature >= at)
        ++m_firstCreature;
    if (m_lastCreature >= at)
        ++m_lastCreature;
    if (traits & TileFlagCreature) {
        if (m_firstCreature == -1 || m_firstCreature > at)
            m_firstCreature = at;
        if (m_lastCreature < at)
            m_lastCreature = at;
    }
    addFlags(traits);

    const size_t maxThings = g_gameConfig.getTileMaxThings();
    bool dropped = false;
    if (count > maxThings && maxThings < m_things.size()) {
        const ThingPtr extra = m_things[maxThings];
        dropped = extra == thing;
        removeThing(extra);
        firstCommon = renumberStack(0, -1, false);
    } else if (renumbered) {
        if (firstCommon == -1)
            firstCommon = firstHighlightedCommon(numbered, m_things.size());
    } else {
        firstCommon = renumberStack(numbered, firstCommon, counted);
    }
    // A thing pushed straight off a full tile never appears on it.
    if (!dropped)
        appear(thing, traits, firstCommon);
}

void Tile::addCounted(const ThingPtr& thing, uint64_t traits, int stackPos, uint16_t version)
{
    const int priority = priorityOf(traits, m_censusOldClient);
    const bool append = appendsByPriority(priority, stackPos, version);
    const size_t index = countedPlace(priority, append);
    // After client 800 only things that rank last are common, so none
    // below the place is one unless the thing joins its equals at their
    // top.
    const bool commonBelow = m_censusOldClient || (append && priority == StackPriorityOther);
    int firstCommon = commonBelow ? firstHighlightedCommon(0, index) : -1;
    countIn(traits);
    resetHighlightedMark();
    insertSlot<true>(m_things, index, thing);
    thing->setStackPos(static_cast<int8_t>(index));
    ++thing->m_stackSlots;
    // No creature stands on a counted stack: the creature range stays
    // empty.
    addFlags(traits);
    if (firstCommon == -1)
        firstCommon = firstHighlightedCommon(index, m_things.size());
    appear(thing, traits, firstCommon);
}

inline void Tile::appear(const ThingPtr& thing, uint64_t traits, int firstCommon)
{
    if (traits & TraitItem) {
        // An item keeps no stack position of its own (Thing::setPosition).
        auto& item = static_cast<Item&>(*thing);
        item.setPosition(m_position);
        item.onAppear();
    } else {
        thing->setPosition(m_position, static_cast<uint8_t>(thing->getStackPos()));
        thing->onAppear();
    }
    if (traits & TraitElevation)
        addDrawElevation(thing);
    // An item's arrival changes nothing on the tile (Thing::onAppear does
    // nothing, its patterns are its own); a creature's may.
    if (traits & TraitItem)
        highlightFirstCommon(firstCommon);
    else
        selectHighlighted(1);
    if (s_thingLuaCallback)
        callLuaField("onAddThing", thing);
}

void Tile::addEffect(const ThingPtr& effect)
{
    if (!m_effects)
        m_effects = std::make_unique<std::vector<ThingPtr>>();
    if (!admitEffect(effect))
        return;
    if (effect->isTopEffect())
        m_effects->push_back(effect);
    else
        m_effects->insert(m_effects->begin(), effect);
    m_flags |= tileFlagsOf(joinTraits(*effect)) & (TileFlagLight | TileFlagDisplacement);
    effect->setPosition(m_position, 0);
    effect->onAppear();
}

bool Tile::admitEffect(const ThingPtr& thing) const
{
    const bool optimised = g_effectSources.isOptimising();
    for (const auto& other : *m_effects) {
        if (!other->canDraw(Color::white))
            continue;
        auto& effect = static_cast<Effect&>(*thing);
        auto& older = static_cast<Effect&>(*other);
        // Optimised, a larger effect hides the smaller ones under it.
        if (optimised && (effect.getWidth() > older.getWidth() || effect.getHeight() > older.getHeight())) {
            older.setDrawable(false);
            continue;
        }
        if ((optimised || older.getId() == effect.getId()) && !effect.waitFor(older))
            return false;
    }
    return true;
}

bool Tile::removeThing(const ThingPtr& removed)
{
    if (!removed)
        return false;
    // An effect never stands on the stack: a thing found there needs no
    // test of its kind.
    const size_t index = slotOf(removed);
    if (index == m_things.size()) {
        if (!m_effects || !isEffectThing(*removed))
            return false;
        const auto effect = std::find(m_effects->begin(), m_effects->end(), removed);
        if (effect == m_effects->end())
            return false;
        m_effects->erase(effect);
        return true;
    }
    resetHighlightedMark();
    const uint64_t revision = ThingType::getRevision();
    const bool counted = censusHolds(revision);
    // Numbered, the things below keep their places and the erase numbers
    // those it moves. Callers may pass a slot of the stack itself (clean
    // does): from here on only the thing taken out of its slot is used.
    const bool renumbered = counted && m_censusNumbered;
    const ThingPtr thing = renumbered ? eraseSlot<true>(m_things, index) : eraseSlot<false>(m_things, index);
    --thing->m_stackSlots;
    m_highlightedIndex = -1;
    thing->setStackPos(-1);
    if (thing->isMarked())
        thing->setMarkColor(Color::white);
    // Counted, the thing's traits are still those it came with.
    const uint64_t traits = counted ? thing->m_tileTraits : traitsOf(*thing, revision);
    if (counted) {
        countOut(traits);
        // Elevated below depends on the order: the counts tell it only
        // when nothing raises the tile.
        if (m_censusElevated == 0) {
            m_flags = tileFlagsOf(m_censusFlags);
            m_elevatedCount = 0;
            m_firstCreature = m_lastCreature = -1;
            highlightFirstCommon(renumbered ? firstHighlightedCommon(0, m_things.size())
                                            : renumberStack(0, -1, true));
        } else {
            recomputeFlags(true);
        }
    } else {
        recomputeFlags(true);
        recount(revision);
    }
    if (traits & TraitElevation)
        rebuildDrawElevation();
    if (traits & TraitItem)
        static_cast<Item&>(*thing).onDisappear();
    else
        thing->onDisappear();
    if (s_thingLuaCallback)
        callLuaField("onRemoveThing", thing);
    return true;
}

void Tile::clean()
{
    // The stack goes, the texts stay: the game map's view gets them again.
    if (m_text || m_timerText)
        scheduleForegroundRegistration();
    if (hasAttachedEffects())
        clearAttachedEffects(true);
    if (!getAttachedWidgets().empty())
        detachAllWidgets(true);
    m_highlightedIndex = -1;
    while (!m_things.empty())
        removeThing(m_things.front());
    m_flags = 0;
    m_firstCreature = m_lastCreature = -1;
}

void Tile::addFlags(uint64_t traits)
{
    m_flags |= tileFlagsOf(traits);
    if (m_elevatedCount >= 1)
        m_flags |= TileFlagElevatedBelow;
    if (traits & TraitElevatesTile)
        ++m_elevatedCount;
}

bool Tile::censusHolds(uint64_t revision) const
{
    return m_censusValid && m_censusRevision == revision &&
        m_censusUnseen == Thing::s_unseenStackChanges.load(std::memory_order_relaxed);
}

void Tile::startCensus(uint64_t revision)
{
    m_censusCounts.fill(0);
    m_censusRanks = 0;
    m_censusOldClient = g_gameFeatures.getClientVersion() <= 800;
    m_censusInOrder = true;
    m_censusNumbered = true;
    m_censusFlags = 0;
    m_censusElevated = 0;
    m_censusRevision = revision;
    m_censusUnseen = Thing::s_unseenStackChanges.load(std::memory_order_relaxed);
    m_censusValid = true;
}

void Tile::countIn(uint64_t traits)
{
    // Read first: the counts are bytes, which the compiler takes as able
    // to alias every other field.
    const int priority = priorityOf(traits, m_censusOldClient);
    const auto flags = static_cast<uint32_t>(traits & TileFlagBits);
    for (auto bits = flags; bits != 0; bits &= bits - 1)
        ++m_censusCounts[std::countr_zero(bits)];
    m_censusFlags |= flags;
    m_censusRanks += uint64_t{1} << (8 * priority);
    if (traits & TraitElevatesTile)
        ++m_censusElevated;
}

void Tile::countOut(uint64_t traits)
{
    const int priority = priorityOf(traits, m_censusOldClient);
    for (auto bits = static_cast<uint32_t>(traits & TileFlagBits); bits != 0; bits &= bits - 1) {
        const int bit = std::countr_zero(bits);
        // Without a branch: whether a count reaches 0 is not foreseeable.
        m_censusFlags &= ~(uint32_t{--m_censusCounts[bit] == 0} << bit);
    }
    m_censusRanks -= uint64_t{1} << (8 * priority);
    if (traits & TraitElevatesTile)
        --m_censusElevated;
}

void Tile::recount(uint64_t revision)
{
    startCensus(revision);
    m_censusValid = m_things.size() < 255;
    int previous = StackPriorityGround;
    for (const ThingPtr& slot : m_things) {
        const uint64_t traits = traitsOf(*slot, revision);
        if (!(traits & TraitItem)) {
            m_censusValid = false;
            return;
        }
        // The stack was just renumbered: a thing holds its number unless
        // another slot gives it one.
        if (slot->m_stackSlots != 1)
            m_censusNumbered = false;
        const int priority = priorityOf(traits, m_censusOldClient);
        if (priority < previous)
            m_censusInOrder = false;
        previous = priority;
        countIn(traits);
    }
}

size_t Tile::countedPlace(int priority, bool append) const
{
    // The bytes of the ranks below the place, summed in the top byte of a
    // product: no partial sum carries, as the census counts fewer than 256
    // things.
    const int ranks = priority + (append ? 1 : 0);
    const uint64_t below = m_censusRanks & ((uint64_t{1} << (8 * ranks)) - 1);
    return static_cast<size_t>((below * 0x0101010101010101) >> 56);
}

bool Tile::keepsOrder(size_t index, int priority)
{
    const uint64_t revision = ThingType::getRevision();
    const auto rank = [&](size_t i) { return priorityOf(traitsOf(*m_things[i], revision), m_censusOldClient); };
    return (index == 0 || rank(index - 1) <= priority) && (index == m_things.size() || priority <= rank(index));
}

int Tile::firstHighlightedCommon(size_t begin, size_t end) const
{
    for (size_t i = begin; i < end; ++i) {
        const Thing& thing = *m_things[i];
        if (isHighlightedCommon(thing, thing.m_tileTraits, false))
            return static_cast<int>(i);
    }
    return -1;
}

void Tile::recomputeFlags(bool restack)
{
    // One pass: the flags from every thing and, restacking, the stack
    // positions and the first common thing a selection would mark.
    uint64_t flags = 0;
    uint8_t elevated = 0;
    int16_t firstCreature = -1;
    int16_t lastCreature = -1;
    int highlighted = -1;
    const uint64_t revision = ThingType::getRevision();
    int16_t i = 0;
    for (const ThingPtr& slot : m_things) {
        Thing& thing = *slot;
        const uint64_t traits = traitsOf(thing, revision);
        if (traits & TileFlagCreature) {
            if (firstCreature == -1)
                firstCreature = i;
            lastCreature = i;
        }
        // Elevated below: an elevated item lies under this thing.
        if (elevated >= 1)
            flags |= TileFlagElevatedBelow;
        flags |= traits;
        if (traits & TraitElevatesTile)
            ++elevated;
        if (restack) {
            thing.setStackPos(static_cast<int8_t>(i));
            if (highlighted == -1 && isHighlightedCommon(thing, traits, false))
                highlighted = i;
        }
        ++i;
    }
    m_flags = tileFlagsOf(flags);
    m_elevatedCount = elevated;
    m_firstCreature = firstCreature;
    m_lastCreature = lastCreature;
    if (restack)
        highlightFirstCommon(highlighted);
}

// Inline, as the next one: every change of the stack runs them.
inline void Tile::highlightFirstCommon(int firstCommon)
{
    // The first such thing is its own first place in the stack, as
    // findHighlighted(1) gives it where no creature comes before and the
    // flags have a common thing (flags a type change left behind may not).
    if (firstCommon == -1 || hasCreatures() || !hasFlag(TileFlagCommon)) {
        // Without any of these a selection marks nothing.
        if (!hasFlag(TileFlagCreature | TileFlagCommon | TileFlagOnBottom | TileFlagOnTop))
            m_highlightedIndex = -1;
        else
            selectHighlighted(1);
        return;
    }
    m_highlightedIndex = static_cast<int8_t>(firstCommon);
    if (isSelected())
        m_things[firstCommon]->setMarkColor(SelectionColor);
}

inline int Tile::renumberStack(size_t from, int firstCommon, bool counted)
{
    const uint64_t revision = ThingType::getRevision();
    size_t i = from;
    for (; i < m_things.size() && firstCommon == -1; ++i) {
        Thing& thing = *m_things[i];
        thing.setStackPos(static_cast<int8_t>(i));
        // While the census holds, every thing's traits are those it counted.
        const uint64_t traits = counted ? thing.m_tileTraits : traitsOf(thing, revision);
        if (isHighlightedCommon(thing, traits, false))
            firstCommon = static_cast<int>(i);
    }
    // Found: the rest only take their places.
    for (; i < m_things.size(); ++i)
        m_things[i]->setStackPos(static_cast<int8_t>(i));
    return firstCommon;
}

void Tile::addDrawElevation(const ThingPtr& thing)
{
    const int elevation = m_drawElevation + thing->getElevation();
    m_drawElevation = static_cast<uint8_t>(std::min<int>(g_gameConfig.getTileMaxElevation(), elevation));
}

void Tile::rebuildDrawElevation()
{
    m_drawElevation = 0;
    for (const auto& thing : m_things) {
        if (thing->hasElevation())
            addDrawElevation(thing);
    }
}

ThingPtr Tile::getThing(int index) const
{
    return index >= 0 && index < getThingCount() ? m_things[index] : nullptr;
}

int Tile::getThingStackPos(const ThingPtr& thing) const
{
    if (!thing)
        return -1;
    const size_t slot = slotOf(thing);
    return slot == m_things.size() ? -1 : static_cast<int>(slot);
}

// Inline: every removal starts with it.
inline size_t Tile::slotOf(const ThingPtr& thing) const
{
    // A thing in one slot only carries that slot's index, when the slot is
    // on this stack.
    const int8_t stackPos = thing->m_stackPos;
    if (thing->m_stackSlots == 1 && stackPos >= 0 && static_cast<size_t>(stackPos) < m_things.size() &&
        m_things[stackPos] == thing)
        return static_cast<size_t>(stackPos);
    return static_cast<size_t>(std::find(m_things.begin(), m_things.end(), thing) - m_things.begin());
}

bool Tile::isCompletelyEmpty() const
{
    return m_things.empty() && m_walkingCreatures.empty() && (!m_effects || m_effects->empty()) &&
        !hasAttachedEffects();
}

std::vector<ItemPtr> Tile::getItems() const
{
    std::vector<ItemPtr> items;
    for (const auto& thing : m_things) {
        if (thing->isItem())
            items.push_back(std::static_pointer_cast<Item>(thing));
    }
    return items;
}

std::vector<ThingPtr> Tile::getCreatures() const
{
    std::vector<ThingPtr> creatures;
    if (!hasCreatures() || m_firstCreature == -1)
        return creatures;
    for (int i = m_firstCreature; i <= m_lastCreature && i < getThingCount(); ++i) {
        if (m_things[i]->isCreature())
            creatures.push_back(m_things[i]);
    }
    return creatures;
}

ThingPtr Tile::getGround() const
{
    const Thing* ground = groundThing();
    return ground ? m_things.front() : nullptr;
}

const Thing* Tile::groundThing() const
{
    return !m_things.empty() && m_things.front()->isGround() ? m_things.front().get() : nullptr;
}

const std::vector<ThingPtr>& Tile::getEffects() const
{
    static const std::vector<ThingPtr> empty;
    return m_effects ? *m_effects : empty;
}

ThingPtr Tile::getEffect(uint16_t id) const
{
    for (const auto& effect : getEffects()) {
        if (effect->getId() == id)
            return effect;
    }
    return nullptr;
}

void Tile::addWalkingCreature(const ThingPtr& creature)
{
    if (!creature)
        return;
    m_walkingCreatures.push_back(creature);
    addFlags(joinTraits(*creature));
}

void Tile::removeWalkingCreature(const ThingPtr& creature)
{
    const auto it = std::find(m_walkingCreatures.begin(), m_walkingCreatures.end(), creature);
    if (it == m_walkingCreatures.end())
        return;
    m_walkingCreatures.erase(it);
    recomputeFlags(false);
}

ThingPtr Tile::getTopThing() const
{
    for (const auto& thing : m_things) {
        if (thing->isCommon())
            return thing;
    }
    return m_things.empty() ? nullptr : m_things.back();
}

ThingPtr Tile::getTopLookThing() const
{
    for (const auto& thing : m_things) {
        if (!thing->isIgnoreLook() && !thing->isGround() && !thing->isGroundBorder() && !thing->isOnBottom() &&
            !thing->isOnTop())
            return thing;
    }
    return getThing(0);
}

ThingPtr Tile::getTopUseThing() const
{
    for (const auto& thing : m_things) {
        if (thing->isForceUse() || (thing->isCommon() && !thing->isSplash()))
            return thing;
    }
    for (int i = getThingCount() - 1; i > 0; --i) {
        if (!m_things[i]->isSplash() && !m_things[i]->isCreature())
            return m_things[i];
    }
    return getThing(0);
}

ThingPtr Tile::getTopMultiUseThing() const
{
    if (const auto creature = getTopCreature())
        return creature;
    for (const auto& thing : m_things) {
        if (thing->isForceUse())
            return thing;
    }
    for (int i = 0; i < getThingCount(); ++i) {
        const auto& thing = m_things[i];
        if (!thing->isGround() && !thing->isGroundBorder() && !thing->isOnBottom() && !thing->isOnTop())
            return i > 0 && thing->isSplash() ? m_things[i - 1] : thing;
    }
    for (const auto& thing : m_things) {
        if (!thing->isGround() && !thing->isGroundBorder() && !thing->isOnTop())
            return thing;
    }
    return getThing(0);
}

ThingPtr Tile::getTopMoveThing() const
{
    for (int i = 0; i < getThingCount(); ++i) {
        const auto& thing = m_things[i];
        if (thing->isCommon())
            return i > 0 && thing->isNotMoveable() ? m_things[i - 1] : thing;
    }
    for (const auto& thing : m_things) {
        if (thing->isCreature())
            return thing;
    }
    return getThing(0);
}

ThingPtr Tile::getTopCreature(bool checkAround) const
{
    if (!hasCreatures())
        return nullptr;
    ThingPtr localPlayer;
    for (const auto& thing : m_things) {
        if (!thing->isCreature())
            continue;
        if (!thing->isLocalPlayer())
            return thing;
        localPlayer = thing;
    }
    if (localPlayer)
        return localPlayer;
    if (!m_walkingCreatures.empty())
        return m_walkingCreatures.back();
    return checkAround ? findCreatureSteppingOff() : nullptr;
}

ThingPtr Tile::findCreatureSteppingOff() const
{
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0)
                continue;
            const TilePtr tile = g_map.getTile({m_position.x + dx, m_position.y + dy, m_position.z});
            if (!tile)
                continue;
            for (const auto& thing : tile->getCreatures()) {
                const auto& creature = static_cast<const Creature&>(*thing);
                if (creature.isWalking() && creature.getLastStepFromPosition() == m_position &&
                    creature.getStepProgress() < 0.75f)
                    return thing;
            }
        }
    }
    return nullptr;
}

bool Tile::isWalkable(bool ignoreCreatures) const
{
    if (hasFlag(TileFlagNotWalkable) || !groundThing())
        return false;
    if (ignoreCreatures || !hasCreatures())
        return true;
    return std::none_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) {
        if (!thing->isCreature())
            return false;
        // A passable creature, and one the server hides from everyone but
        // players, lets a walker through.
        const auto& creature = static_cast<const Creature&>(*thing);
        return !creature.isPassable() && creature.canBeSeen();
    });
}

bool Tile::isFullyOpaque() const
{
    return isFullGround() || std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) {
        return thing->isOpaque();
    });
}

bool Tile::isClickable() const
{
    bool hasGround = false;
    bool hasIgnoreLook = false;
    for (const auto& thing : m_things) {
        if (thing->isGround() || thing->isOnBottom())
            hasGround = true;
        if (!thing->isIgnoreLook())
            return hasGround && !hasIgnoreLook;
        hasIgnoreLook = true;
    }
    return false;
}

bool Tile::hasFloorChange() const
{
    return std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) { return thing->hasFloorChange(); });
}

bool Tile::limitsFloorsView(bool anyBottom) const
{
    for (const auto& thing : m_things) {
        if (thing->isCommon())
            break;
        if (thing->isDontHide())
            continue;
        if (thing->isGround())
            return true;
        if (thing->isOnBottom() && (anyBottom || thing->blockProjectile()))
            return true;
    }
    return false;
}

bool Tile::hasLargeGround(bool ignoreBorders) const
{
    if (const Thing* ground = groundThing(); ground && ground->isLargeGround())
        return true;
    return !ignoreBorders && hasFlag(TileFlagLargeGroundBorder);
}

int Tile::getGroundSpeed() const
{
    const Thing* ground = groundThing();
    return ground ? ground->getGroundSpeed() : 100;
}

uint8_t Tile::getMinimapColor() const
{
    for (auto it = m_things.rbegin(); it != m_things.rend(); ++it) {
        const auto& thing = *it;
        if (thing->isCreature())
            continue;
        if (!thing->isGround() && !thing->isGroundBorder() && !thing->isOnBottom() && !thing->isOnTop())
            continue;
        if (const int color = thing->getMinimapColor(); color != 0)
            return static_cast<uint8_t>(color);
    }
    return 255;
}

void Tile::scheduleForegroundRegistration()
{
    auto tile = std::static_pointer_cast<Tile>(weak_from_this().lock());
    if (!tile)
        return;
    g_dispatcher.scheduleEvent([tile = std::move(tile)] { g_map.addForegroundTile(tile); },
                               g_creatureWalkValues.serverBeat);
}

const StaticTextPtr& Tile::setText(const std::string& text, const Color& color)
{
    if (!m_text) {
        m_text = std::make_shared<StaticText>();
        scheduleForegroundRegistration();
    }
    m_text->setText(text);
    m_text->setColor(color);
    return m_text;
}

std::string Tile::getText() const
{
    return m_text ? m_text->getText() : std::string();
}

StaticTextPtr Tile::setTimer(uint32_t millis, const Color& color)
{
    if (millis > MaxTimerMillis) {
        g_logger.warning("Max tile timer value is 300000 (300s)!");
        return nullptr;
    }
    m_timerEnd = g_clock.millis() + millis;
    if (!m_timerText) {
        m_timerText = std::make_shared<StaticText>();
        scheduleForegroundRegistration();
    }
    m_timerText->setColor(color);
    return m_timerText;
}

int64_t Tile::getTimer() const
{
    return m_timerText ? std::max<int64_t>(0, m_timerEnd - g_clock.millis()) : 0;
}

void Tile::resetHighlightedMark()
{
    if (m_highlightedIndex < 0 || m_highlightedIndex >= getThingCount())
        return;
    // Read before written: most things are not marked, and a write would
    // dirty a line of the thing that nothing else touches.
    Thing& thing = *m_things[m_highlightedIndex];
    if (thing.isMarked())
        thing.setMarkColor(Color::white);
}

int Tile::findHighlighted(uint8_t mode) const
{
    const bool all = mode == 2;
    const uint64_t revision = ThingType::getRevision();
    // The first such thing is its own first place in the stack; a search
    // from the top gives the first place of the thing it finds.
    if (hasFlag(TileFlagCommon)) {
        for (size_t i = 0; i < m_things.size(); ++i) {
            if (isHighlightedCommon(*m_things[i], traitsOf(*m_things[i], revision), all))
                return static_cast<int>(i);
        }
    }
    if (hasFlag(TileFlagOnBottom)) {
        for (int i = getThingCount() - 1; i >= 0; --i) {
            const Thing& thing = *m_things[i];
            const uint64_t traits = traitsOf(*m_things[i], revision);
            if ((traits & TileFlagOnBottom) && canDraw(thing, traits) &&
                (all || (!(traits & TileFlagIgnoreLook) && !thing.isFluidContainer())))
                return getThingStackPos(m_things[i]);
        }
    } else if (hasFlag(TileFlagOnTop)) {
        for (int i = getThingCount() - 1; i >= 0; --i) {
            const Thing& thing = *m_things[i];
            const uint64_t traits = traitsOf(*m_things[i], revision);
            if (!(traits & TileFlagOnTop))
                break;
            if (canDraw(thing, traits) && (all || (!(traits & TileFlagIgnoreLook) && thing.hasLensHelp())))
                return getThingStackPos(m_things[i]);
        }
    }
    if (all && !m_things.empty())
        return getThingStackPos(m_things.back());
    return -1;
}

void Tile::selectHighlighted(uint8_t mode)
{
    m_highlightedIndex = -1;
    const ThingPtr creature = hasCreatures() ? getTopCreature() : nullptr;
    const int index = creature ? getThingStackPos(creature) : findHighlighted(mode);
    Thing* thing = creature ? creature.get() : index >= 0 ? m_things[index].get() : nullptr;
    if (!thing)
        return;
    m_highlightedIndex = static_cast<int8_t>(index);
    if (isSelected())
        thing->setMarkColor(SelectionColor);
}

void Tile::select(uint8_t mode)
{
    m_selectionMode = mode;
    if (mode == 2 && !m_things.empty())
        selectHighlighted(2);
    if (const auto thing = getThing(m_highlightedIndex))
        thing->setMarkColor(SelectionColor);
}

void Tile::unselect()
{
    resetHighlightedMark();
    const uint8_t previous = m_selectionMode;
    m_selectionMode = 0;
    if (previous == 2)
        selectHighlighted(1);
}
