/*
 * Holds a creature's state and turns protocol and map calls into Lua events, walks and look
 * changes. Setters that raise an event store the new value first, so a handler reading the
 * creature back sees the new state. Leaving a tile is only posted as an event, which lets the next
 * appearance cancel it and count as a move instead of a removal and a fresh arrival. Attached
 * effects feed back into the same state: they can lock the walk animation or swap the outfit until
 * they are detached. Methods that post events or attach widgets go through asCreature(), so the
 * creature must already be owned by a shared pointer when they run.
 */
#include "world/creature.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "events/eventdispatcher.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "core/logger.h"
#include "graphics/alignment.h"
#include "graphics/texturemanager.h"
#include "lua/luacalls.h"
#include "things/thingtypemanager.h"
#include "ui/uiwidget.h"
#include "world/attachedeffect.h"
#include "world/attachedwidgetrecord.h"
#include "world/creaturewalkvalues.h"
#include "world/localplayer.h"
#include "world/map.h"
#include "world/luapositioncasts.h"
#include "world/outfitluacasts.h"
#include "world/tile.h"

namespace {
// Atomic, so the count stays right even if creatures are made or destroyed on different threads.
// It counts objects, including those that stand on no tile.
std::atomic<int> s_liveCreatures{0};

// One step away on the same floor, diagonals included.
bool isNextStep(const Position& from, const Position& to)
{
    // Equal positions pass too, so the caller has to rule out "did not move" itself. From (100,
    // 100, 7), the tile (101, 101, 7) is a step, while (102, 100, 7) and (100, 100, 6) are not.
    return from.z == to.z && std::abs(from.x - to.x) <= 1 && std::abs(from.y - to.y) <= 1;
}
} // namespace

Creature::Creature()
{
    ++s_liveCreatures;
    m_nameCache.setFont(g_gameConfig.getCreatureNameFont());
    m_nameCache.setAlign(Fw::AlignTopCenter);
}

Creature::~Creature()
{
    --s_liveCreatures;
    // A widget that was destroyed on its own is skipped; only a live one still has its record
    // detached here.
    if (m_widgetInformation && !m_widgetInformation->isDestroyed())
        g_attachedWidgets.detachWidgetRecord(m_widgetInformation);
}

int Creature::getLiveCount() { return s_liveCreatures; }

// Items and effects keep their type id in the item look type, creatures in the look type, so the
// category decides which field is read. A category at or past ThingLastCategory gives null. The
// raw pointer passes no ownership to the caller.
ThingType* Creature::outfitThingType(const Outfit& outfit)
{
    if (outfit.getCategory() == ThingCategoryCreature)
        return g_things.getThingType(outfit.getLookType(), ThingCategoryCreature).get();
    if (outfit.getCategory() >= ThingLastCategory)
        return nullptr;
    return g_things.getThingType(outfit.getItemLookType(), outfit.getCategory()).get();
}

ThingType* Creature::getThingType() const
{
    ThingType* type = outfitThingType(m_outfit);
    // Turns the placeholder "null" type into a null pointer, so callers need a single test.
    return type && !type->isNull() ? type : nullptr;
}

ThingType* Creature::getMountThingType() const
{
    if (!m_outfit.hasMount())
        return nullptr;
    ThingType* type = g_things.getThingType(m_outfit.getMount(), ThingCategoryCreature).get();
    return type && !type->isNull() ? type : nullptr;
}

Point Creature::getDisplacement() const
{
    if (m_outfit.getCategory() == ThingCategoryEffect)
        return {8, 8};
    if (m_outfit.getCategory() == ThingCategoryItem)
        return {0, 0};
    return Thing::getDisplacement();
}

int Creature::getDisplacementX() const { return displacementOn(&Point::x); }
int Creature::getDisplacementY() const { return displacementOn(&Point::y); }

// The member pointer picks x or y, so both getters share one set of rules. The category tests come
// before the mount: a creature shown as an effect or item ignores its mount's displacement.
int Creature::displacementOn(int Point::*axis) const
{
    if (m_outfit.getCategory() == ThingCategoryEffect)
        return 8;
    if (m_outfit.getCategory() == ThingCategoryItem)
        return 0;
    if (const ThingType* mount = getMountThingType())
        return mount->getDisplacement().*axis;
    return Thing::getDisplacement().*axis;
}

// The creature's own light wins a tie, and colour 0 counts as having none. With a type light of
// intensity 5, an own light of 5 is returned, but one of 4 gives way to the type's.
Light Creature::getLight() const
{
    const Light typeLight = Thing::getLight();
    if (m_light.color != 0 && m_light.intensity >= typeLight.intensity)
        return m_light;
    return typeLight;
}

bool Creature::hasLight() const { return Thing::hasLight() || getLight().intensity > 0; }

void Creature::setName(const std::string& name)
{
    if (name == m_nameCache.getText())
        return;
    // A copy, because the cache's text is overwritten on the next line and Lua still needs the
    // former name.
    const std::string old = m_nameCache.getText();
    m_nameCache.setText(name);
    callLuaField("onChangeName", name, old);
}

void Creature::setHealthPercent(uint8_t percent)
{
    if (percent == m_healthPercent)
        return;
    // Each bound belongs to the band below it: 93 takes the first colour, 92 the second, and 3
    // already falls to the last. The colour stays white until the first change from
    // UnknownPercent.
    if (percent > 92)
        m_informationColor = Color(0, 188, 0);
    else if (percent > 60)
        m_informationColor = Color(80, 161, 80);
    else if (percent > 30)
        m_informationColor = Color(161, 161, 0);
    else if (percent > 8)
        m_informationColor = Color(191, 10, 10);
    else if (percent > 3)
        m_informationColor = Color(145, 15, 15);
    else
        m_informationColor = Color(133, 12, 12);
    const uint8_t old = m_healthPercent;
    m_healthPercent = percent;
    callLuaField("onHealthPercentChange", percent, old);
    // Raised after the percent event, so handlers see the drop to 0 before the death. A repeated 0
    // returns early above and does not raise it again.
    if (percent == 0)
        callLuaField("onDeath");
}

namespace {

// Stores a server id and tells Lua of a change.
void setIndicator(Creature& creature, uint8_t& stored, uint8_t value, const char* event)
{
    // The reference points at the creature's own field, which lets the five setters below share
    // this test. Sending the same id again raises nothing.
    if (stored == value)
        return;
    stored = value;
    creature.callLuaField(event, value);
}

} // namespace

void Creature::setSkull(uint8_t skull) { setIndicator(*this, m_skull, skull, "onSkullChange"); }
void Creature::setShield(uint8_t shield) { setIndicator(*this, m_shield, shield, "onShieldChange"); }
void Creature::setEmblem(uint8_t emblem) { setIndicator(*this, m_emblem, emblem, "onEmblemChange"); }
void Creature::setType(uint8_t type) { setIndicator(*this, m_type, type, "onTypeChange"); }
void Creature::setIcon(uint8_t icon) { setIndicator(*this, m_icon, icon, "onIconChange"); }

// Makes the record on first use, so creatures without icons carry just a null pointer. Any call
// makes it, even for an empty list, and hasIconsRecord() is true from then on.
Creature::Icons& Creature::icons()
{
    if (!m_icons) {
        m_icons = std::make_unique<Icons>();
        m_icons->countText.setFont(g_gameConfig.getStaticTextFont());
        m_icons->countText.setAlign(Fw::AlignCenter);
    }
    return *m_icons;
}

const std::vector<CreatureIcon>& Creature::getIcons() const
{
    // A shared empty list gives the returned reference something lasting to refer to when there is
    // no record.
    static const std::vector<CreatureIcon> none;
    return m_icons ? m_icons->entries : none;
}

void Creature::setIcons(const std::vector<CreatureIcon>& list)
{
    icons().entries = list;
    // One event per entry, so an empty list clears the entries without telling Lua.
    for (const CreatureIcon& icon : list)
        callLuaField("onIconsChange", icon.first, icon.second, icon.count);
}

void Creature::setIconsTexture(const std::string& path, const Rect& source, uint16_t count)
{
    icons().textures.push_back({g_textures.getTexture(path), source, count});
}

const std::vector<CreatureIconTexture>& Creature::getIconTextures() const
{
    static const std::vector<CreatureIconTexture> none;
    return m_icons ? m_icons->textures : none;
}

void Creature::onCreate() { callLuaField("onCreate"); }

void Creature::setSkullTexture(const std::string& path) { m_skullTexture = g_textures.getTexture(path); }
void Creature::setEmblemTexture(const std::string& path) { m_emblemTexture = g_textures.getTexture(path); }
void Creature::setTypeTexture(const std::string& path) { m_typeTexture = g_textures.getTexture(path); }
void Creature::setIconTexture(const std::string& path) { m_iconTexture = g_textures.getTexture(path); }

void Creature::setTypingIconTexture(const std::string& path)
{
    m_typingIconTexture = g_textures.getTexture(path);
    // Set here and not in the getter, so an icon chosen before the first draw is not replaced by
    // the configured one.
    m_typingIconLoaded = true;
}

const TexturePtr& Creature::getTypingIconTexture()
{
    // Tests the flag and not the texture, so a load that yields no texture is not tried again on
    // every call.
    if (!m_typingIconLoaded)
        setTypingIconTexture(g_gameConfig.getTypingIcon());
    return m_typingIconTexture;
}

void Creature::setShieldTexture(const std::string& path, bool blink)
{
    m_shieldTexture = g_textures.getTexture(path);
    m_showShield = true;
    // The timer starts only when blinking turns on; a further call with blink still set schedules
    // no second one. The flag is stored after this test because the test needs its former value.
    if (blink && !m_shieldBlink) {
        const auto self = asCreature();
        m_shieldEvent = g_dispatcher.scheduleEvent([self] { self->updateShield(); }, g_gameConfig.getShieldBlinkTicks());
    }
    m_shieldBlink = blink;
}

// Flips the shield and schedules itself again while it blinks. When blinking was turned off in the
// meantime, the call still pending ends here and leaves the shield shown, whichever phase the flip
// produced.
void Creature::updateShield()
{
    m_showShield = !m_showShield;
    if (m_shield != 0 && m_shieldBlink) {
        const auto self = asCreature();
        m_shieldEvent = g_dispatcher.scheduleEvent([self] { self->updateShield(); }, g_gameConfig.getShieldBlinkTicks());
    } else if (!m_shieldBlink) {
        m_showShield = true;
    }
}

void Creature::setWidgetInformation(const UIWidgetPtr& widget)
{
    if (widget == m_widgetInformation)
        return;
    // The former widget is detached before the field changes, since the field is what names it.
    // Passing null stops after this, leaving the creature without a widget.
    if (m_widgetInformation && !m_widgetInformation->isDestroyed())
        g_attachedWidgets.detachWidgetRecord(m_widgetInformation);
    m_widgetInformation = widget;
    if (!widget)
        return;
    widget->setDraggable(false);
    g_attachedWidgets.attachWidgetRecord(widget, std::static_pointer_cast<AttachableObject>(asCreature()));
}

void Creature::setSpeed(uint16_t speed)
{
    if (speed == m_speed)
        return;
    const uint16_t old = m_speed;
    m_speed = speed;
    // Both speeds are stored before the walk update below, so that the update finds the new
    // values.
    if (hasSpeedFormula())
        m_formulaSpeed = g_creatureWalkValues.formulaSpeed(speed);
    // The local player's unconfirmed steps wait for the new step time.
    if (isLocalPlayer())
        static_cast<LocalPlayer*>(this)->registerAdjustInvalidPosEvent();
    // The running step goes on at the new pace from its walk timer.
    if (m_walking)
        nextWalkUpdate();
    callLuaField("onSpeedChange", speed, old);
}

void Creature::setBaseSpeed(uint16_t baseSpeed)
{
    if (baseSpeed == m_baseSpeed)
        return;
    const uint16_t old = m_baseSpeed;
    m_baseSpeed = baseSpeed;
    callLuaField("onBaseSpeedChange", baseSpeed, old);
}

// Only diagonals are mapped: NorthEast and SouthEast become East, SouthWest and NorthWest become
// West. The four straight directions are used as the pattern number directly.
uint8_t Creature::patternDirection(Kvn::Direction direction)
{
    if (direction == Kvn::NorthEast || direction == Kvn::SouthEast)
        return Kvn::East;
    if (direction == Kvn::SouthWest || direction == Kvn::NorthWest)
        return Kvn::West;
    return direction;
}

void Creature::setDirection(Kvn::Direction direction)
{
    if (direction == Kvn::InvalidDirection)
        return;
    // The true direction keeps its diagonal; only the pattern is reduced. After NorthEast,
    // m_direction is NorthEast while the outfit, effects and paperdolls are given East.
    m_direction = direction;
    m_numPatternX = patternDirection(direction);
    const auto patternDirection = static_cast<Kvn::Direction>(m_numPatternX);
    for (const auto& effect : getAttachedEffects()) {
        const ThingCategory category = effect->getCategory();
        if (effect->getThingType() && (category == ThingCategoryCreature || category == ThingCategoryMissile))
            effect->setDirection(patternDirection);
    }
    m_paperdolls.setDirection(m_numPatternX);
}

void Creature::turn(Kvn::Direction direction)
{
    // Turning in mid-step would change the facing of the running walk, so the direction is kept
    // for later. Several turns during one step leave only the last.
    if (m_walking)
        m_walkTurnDirection = direction;
    else
        setDirection(direction);
}

void Creature::setOutfit(const Outfit& outfit, bool raiseEvent)
{
    if (outfit == m_outfit)
        return;
    const Outfit old = m_outfit;
    m_outfit = outfit;
    // An outfit without a category is sorted by its item look type: 0 makes it a creature,
    // anything else an item. This must come before the type lookup, which reads the category from
    // m_outfit.
    if (m_outfit.getCategory() == Outfit::NoCategory)
        m_outfit.setCategory(m_outfit.getItemLookType() == 0 ? ThingCategoryCreature : ThingCategoryItem);
    m_numPatternZ = 0;
    m_exactSize = 0;
    // A new look starts standing, unless it walks in place.
    if (m_staticWalkSpeed == 0)
        m_walkAnimationPhase = 0;

    const ThingType* type = getThingType();
    if (!type) {
        g_logger.error("Creature::setOutfit - Invalid thing type for creature {}.", m_creatureId);
        // The former outfit is put back and no event is raised, so Lua never hears of a look that
        // has no type.
        m_outfit = old;
        return;
    }
    // This is the id of the thing type; the creature's own id is in m_creatureId, which getId()
    // returns.
    m_id = type->getId();
    // A mounted outfit uses the second z pattern if the type has one: 1 pattern gives 0, 2 or more
    // give 1.
    if (m_outfit.hasMount())
        m_numPatternZ = static_cast<uint8_t>(std::min(type->getNumPatternZ() - 1, 1));
    if (g_gameFeatures.getFeature(GameFeatures::FeatureWingsAurasEffectsShader)) {
        m_outfit.setWings(0);
        m_outfit.setAura(0);
        m_outfit.setEffect(0);
        m_outfit.setShader("Outfit - Default");
    }
    if (raiseEvent)
        callLuaField("onOutfitChange", m_outfit, old);
}

void Creature::setMountShader(const std::string& name)
{
    m_mountShaderId = shaderIdOf(name);
}

void Creature::addTimedSquare(uint8_t color)
{
    m_timedSquareVisible = true;
    // Colours 0 to 215 come from the 8-bit palette, with 0 drawn as 1; higher values give
    // Color::alpha.
    m_timedSquareColor = color <= 215 ? Color::from8bit(color == 0 ? 1 : color) : Color::alpha;
    const auto self = asCreature();
    // Without this, the timer of an earlier square would hide the new one too soon.
    if (m_timedSquareEvent)
        m_timedSquareEvent->cancel();
    m_timedSquareEvent = g_dispatcher.scheduleEvent([self] { self->removeTimedSquare(); },
                                                    g_gameConfig.getVolatileSquareDuration());
}

// Has no timer, unlike the timed square: it stays until hideStaticSquare().
void Creature::showStaticSquare(const Color& color)
{
    m_staticSquareVisible = true;
    m_staticSquareColor = color;
}

void Creature::setBounce(uint8_t minHeight, uint8_t height, uint16_t speed)
{
    m_bounceMinHeight = minHeight;
    m_bounceHeight = height;
    m_bounceSpeed = speed;
    m_bounceTimer.restart();
}

// A counter, not a flag, because several effects may hold the lock at once. With two of them
// attached, detaching one leaves 1 and the animation stays off. An unmatched release stops at 0
// instead of wrapping.
void Creature::setDisableWalkAnimation(bool disable)
{
    if (disable)
        ++m_walkAnimationLock;
    else if (m_walkAnimationLock > 0)
        --m_walkAnimationLock;
}

void Creature::setCovered(bool covered)
{
    if (covered == m_covered)
        return;
    const bool old = m_covered;
    m_covered = covered;
    const auto self = asCreature();
    // Posted, so Lua runs after the caller has finished. The values are captured because m_covered
    // may have changed again by then, and the shared pointer keeps the creature alive until the
    // event runs.
    g_dispatcher.addEvent([self, covered, old] { self->callLuaField("onCovered", covered, old); });
}

void Creature::onPositionChange(const Position& newPosition, const Position& oldPosition)
{
    callLuaField("onPositionChange", newPosition, oldPosition);
}

// Sorts an appearance into arrival, step or jump by comparing with the position onDisappear()
// stored. Cancelling the pending event keeps m_removed false, which is how a creature taken off
// one tile and put on another is known to have moved. Appearing again on the same tile does
// nothing more.
void Creature::onAppear()
{
    if (m_disappearEvent) {
        m_disappearEvent->cancel();
        m_disappearEvent = nullptr;
    }
    // The stored position: the local player's steps ahead of the server
    // are no move on the map.
    const Position position = m_position;
    // Comes before the branches below, so the map gets the walk offset as it was before this move
    // starts or stops a walk.
    if (m_cameraFollowing && m_oldPosition != position)
        g_map.notifyCameraMove(m_walkOffset);
    if (m_removed) {
        stopWalk();
        m_removed = false;
        callLuaField("onAppear");
    } else if (position != m_oldPosition && isNextStep(m_oldPosition, position) && m_allowAppearWalk) {
        // The permission is good for one step. Without a new allowAppearWalk(), the next move,
        // even to a neighbouring tile, is shown as a jump.
        m_allowAppearWalk = false;
        walk(m_oldPosition, position);
        callLuaField("onWalk", m_oldPosition, position);
    } else if (position != m_oldPosition) {
        // A move too far for a step, or one not allowed to walk, is reported to Lua as leaving and
        // arriving again. m_removed stays false throughout.
        stopWalk();
        callLuaField("onDisappear");
        callLuaField("onAppear");
    }
}

void Creature::onDisappear()
{
    if (m_disappearEvent)
        m_disappearEvent->cancel();
    // Saved at once, not in the event, because onAppear() needs the tile just left and may run
    // before the event does.
    m_oldPosition = m_position;
    const auto self = asCreature();
    // Runs only if no onAppear() cancelled it, and only then does the creature count as removed.
    // The local player keeps its position; others lose theirs after Lua's onDisappear, which can
    // still read it.
    m_disappearEvent = g_dispatcher.addEvent([self] {
        self->m_removed = true;
        self->stopWalk();
        self->callLuaField("onDisappear");
        if (!self->isLocalPlayer())
            self->setPosition(Position());
        self->m_oldPosition = Position();
        self->m_disappearEvent = nullptr;
    });
}

void Creature::onEffectAttaching(const AttachedEffectPtr& effect)
{
    // Each lock taken here is released in onEffectDetaching(), so an effect must give the same
    // answer both times.
    if (effect->isDisabledWalkAnimation())
        setDisableWalkAnimation(true);
    const ThingCategory category = effect->getCategory();
    if (category == ThingCategoryCreature || category == ThingCategoryMissile)
        effect->setDirection(m_direction);
}

void Creature::onEffectAttached(const AttachedEffectPtr& effect)
{
    const ThingType* type = effect->getThingType();
    // A temporary outfit belongs to a transform already in place. Refusing a second one keeps a
    // borrowed look from being saved as the one to restore.
    if (!effect->isTransform() || !type || m_outfit.isTemporary())
        return;
    // Saved before setOutfit() replaces it. The effect's address serves only as a key, and the
    // entry goes when the effect is detached.
    m_savedOutfits[effect.get()] = m_outfit;
    Outfit outfit = m_outfit;
    outfit.setTemporary(true);
    outfit.setCategory(effect->getCategory());
    if (effect->getCategory() == ThingCategoryCreature)
        outfit.setLookType(type->getId());
    else
        outfit.setItemLookType(type->getId());
    setOutfit(outfit, true);
}

void Creature::onEffectDetaching(const AttachedEffectPtr& effect)
{
    if (effect->isDisabledWalkAnimation())
        setDisableWalkAnimation(false);
    const auto saved = m_savedOutfits.find(effect.get());
    if (saved == m_savedOutfits.end())
        return;
    // Copied out first, as erasing the entry destroys the stored outfit. The entry is dropped even
    // when the outfit is not put back.
    const Outfit outfit = saved->second;
    m_savedOutfits.erase(saved);
    if (effect->isTransform() && outfit.getCategory() != Outfit::NoCategory)
        setOutfit(outfit, true);
}
