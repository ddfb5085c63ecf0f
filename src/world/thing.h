#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/timer.h"
#include "stdext/color.h"
#include "things/thingtype.h"
#include "world/attachableobject.h"
#include "world/position.h"

// Stack priority of a thing on its tile: the order of every tile's stack.
enum StackPriority : uint8_t
{
    StackPriorityGround = 0,
    StackPriorityGroundBorder,
    StackPriorityOnBottom,
    StackPriorityOnTop,
    StackPriorityCreature,
    StackPriorityOther
};

// Everything that stands on a tile or lies in a container slot: where it
// is, its look (client id and thing type), its place in the tile's stack,
// its drawing patterns and modifiers. A thing without a type answers false
// and zero to every question about its look.
class alignas(64) Thing : public AttachableObject
{
public:
    // An off-map position's x; y carries this bit for a container slot.
    static constexpr uint16_t OffMapX = 65535;
    static constexpr uint16_t ContainerBit = 0x40;

    LuaObjectPtr asLuaObject() override { return shared_from_this(); }
    bool isThing() override { return true; }

    virtual void draw(const Point&, bool /*drawThings*/, LightReceiver*) {}
    // draw with the type (getThingType) the caller looked up already.
    virtual void drawWithType(ThingType*, const Point& dest, bool drawThings, LightReceiver* lightView)
    {
        draw(dest, drawThings, lightView);
    }
    virtual void drawLight(const Point&, LightReceiver*) {}
    virtual void setId(uint32_t) {}
    // The stack position is not kept here: the tile numbers its things.
    virtual void setPosition(const Position& position, uint8_t /*stackPos*/ = 0)
    {
        if (!(position == m_position))
            moveTo(position);
    }
    virtual uint32_t getId() const { return m_id; }
    virtual Position getPosition() const { return m_position; }
    virtual bool isItem() const { return false; }
    virtual bool isEffect() const { return false; }
    virtual bool isMissile() const { return false; }
    virtual bool isCreature() const { return false; }
    virtual bool isNpc() const { return false; }
    virtual bool isMonster() const { return false; }
    virtual bool isPlayer() const { return false; }
    virtual bool isLocalPlayer() const { return false; }
    virtual Point getDisplacement() const;
    virtual int getDisplacementX() const;
    virtual int getDisplacementY() const;
    virtual int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int phase = 0);
    virtual Light getLight() const;
    virtual bool hasLight() const { return flag(&ThingType::hasLight); }
    virtual bool isContainer() const { return flag(&ThingType::isContainer); }
    virtual void onPositionChange(const Position&, const Position&) {}
    virtual void onAppear() {}
    virtual void onDisappear() {}
    virtual ThingType* getThingType() const = 0;

    // The type's flag word (ThingType::hasFlagBit) with the ground, border,
    // on-bottom and on-top bits cleared for creatures; 0 without a type.
    uint64_t getTypeFlags() const;

    int getStackPos() const
    {
        // Inline for the tiles, which ask it of every thing they place.
        return m_position.x != OffMapX && m_stackPos >= 0 ? m_stackPos : stackPosOffStack();
    }
    void setStackPos(int8_t stackPos) { m_stackPos = stackPos; }
    int getStackPriority() const;
    // The priority of a thing of these type flags (getTypeFlags) in a
    // client up to 800 (`oldClient`: a splash lies as a ground) or after.
    static StackPriority stackPriorityOf(uint64_t typeFlags, bool creature, bool oldClient);
    TilePtr getTile() const;
    ContainerPtr getParentContainer() const;

    bool isGround() const { return !isCreature() && flag(&ThingType::isGround); }
    bool isGroundBorder() const { return !isCreature() && flag(&ThingType::isGroundBorder); }
    bool isOnBottom() const { return !isCreature() && flag(&ThingType::isOnBottom); }
    bool isOnTop() const { return !isCreature() && flag(&ThingType::isOnTop); }
    // None of ground, border, on bottom, on top or creature.
    bool isCommon() const { return isCommonBy(getTypeFlags(), isCreature()); }
    // For callers that have the type's flags at hand already.
    static bool isCommonBy(uint64_t typeFlags, bool creature) { return (typeFlags & 0xF) == 0 && !creature; }
    bool isStackable() const { return flag(&ThingType::isStackable); }
    bool isForceUse() const { return flag(&ThingType::isForceUse); }
    bool isMultiUse() const { return flag(&ThingType::isMultiUse); }
    bool isWritable() const { return flag(&ThingType::isWritable); }
    bool isWritableOnce() const { return flag(&ThingType::isWritableOnce); }
    bool isFluidContainer() const { return flag(&ThingType::isFluidContainer); }
    bool isSplash() const { return flag(&ThingType::isSplash); }
    bool isNotWalkable() const { return flag(&ThingType::isNotWalkable); }
    bool isNotMoveable() const { return flag(&ThingType::isNotMoveable); }
    bool isMoveable() const { return !isNotMoveable(); }
    bool blockProjectile() const { return flag(&ThingType::blockProjectile); }
    bool isNotPathable() const { return flag(&ThingType::isNotPathable); }
    bool isPickupable() const { return flag(&ThingType::isPickupable); }
    bool isHangable() const { return flag(&ThingType::isHangable); }
    bool isHookSouth() const { return flag(&ThingType::isHookSouth); }
    bool isHookEast() const { return flag(&ThingType::isHookEast); }
    bool isRotateable() const { return flag(&ThingType::isRotateable); }
    bool isDontHide() const { return flag(&ThingType::isDontHide); }
    bool isTranslucent() const { return flag(&ThingType::isTranslucent); }
    bool hasDisplacement() const { return flag(&ThingType::hasDisplacement); }
    bool hasElevation() const { return flag(&ThingType::hasElevation); }
    bool isLyingCorpse() const { return flag(&ThingType::isLyingCorpse); }
    bool isAnimateAlways() const { return flag(&ThingType::isAnimateAlways); }
    bool hasMiniMapColor() const { return flag(&ThingType::hasMiniMapColor); }
    bool hasLensHelp() const { return flag(&ThingType::hasLensHelp); }
    bool isFullGround() const { return flag(&ThingType::isFullGround); }
    bool isIgnoreLook() const { return flag(&ThingType::isIgnoreLook); }
    bool isCloth() const { return flag(&ThingType::isCloth); }
    bool isMarketable() const { return flag(&ThingType::isMarketable); }
    bool isUsable() const { return flag(&ThingType::isUsable); }
    bool isWrapable() const { return flag(&ThingType::isWrapable); }
    bool isUnwrapable() const { return flag(&ThingType::isUnwrapable); }
    bool isTopEffect() const { return flag(&ThingType::isTopEffect); }
    bool hasDefaultAction() const { return flag(&ThingType::hasDefaultAction); }
    bool isAmmo() const { return flag(&ThingType::isAmmo); }
    bool hasFloorChange() const { return flag(&ThingType::hasFloorChange); }
    bool isDualWield() const { return flag(&ThingType::isDualWield); }
    bool isTall(bool useRealSize = false) const;
    bool isOpaque() const { return flag(&ThingType::isOpaque); }

    bool isSingleGround() const { return !isCreature() && flag(&ThingType::isSingleGround); }
    bool isSingleGroundBorder() const { return !isCreature() && flag(&ThingType::isSingleGroundBorder); }
    bool isLargeGround() const { return !isCreature() && flag(&ThingType::isDoubleGround); }
    bool isLargeGroundBorder() const { return !isCreature() && flag(&ThingType::isDoubleGroundBorder); }
    bool isSingleDimension() const { return flag(&ThingType::isSingleDimension); }
    bool isAnimated() const { return getAnimationPhases() > 1; }

    Size getSize() const;
    int getWidth() const { return getSize().width(); }
    int getHeight() const { return getSize().height(); }
    int getNumPatternX() const { return value(&ThingType::getNumPatternX); }
    int getNumPatternY() const { return value(&ThingType::getNumPatternY); }
    int getNumPatternZ() const { return value(&ThingType::getNumPatternZ); }
    int getRealSize() const { return value(&ThingType::getRealSize); }
    int getLayers() const { return value(&ThingType::getLayers); }
    int getElevation() const { return value(&ThingType::getElevation); }
    int getAnimationPhases() const { return value(&ThingType::getAnimationPhases); }
    int getLensHelp() const { return value(&ThingType::getLensHelp); }
    int getMaxTextLength() const { return value(&ThingType::getMaxTextLength); }
    int getGroundSpeed() const { return value(&ThingType::getGroundSpeed); }
    int getMinimapColor() const { return value(&ThingType::getMinimapColor); }
    int getClassification() const { return value(&ThingType::getClassification); }
    int getClothSlot() const { return value(&ThingType::getClothSlot); }
    int getDefaultAction() const { return value(&ThingType::getDefaultAction); }
    int getMeanPrice() const { return value(&ThingType::getMeanPrice); }
    uint32_t getCyclopediaType() const { return value(&ThingType::getCyclopediaType); }
    uint32_t getProficiencyId() const { return value(&ThingType::getProficiencyId); }
    const MarketData& getMarketData() const;
    const std::vector<NPCData>& getNpcSaleData() const;
    FramePhaseAnimation* getIdleAnimator() const;
    FramePhaseAnimation* getAnimator() const;

    void setMarked(const std::string& color);
    void setMarkColor(const Color& color);
    bool isMarked() const { return m_markedColor != Color::white; }
    Color getMarkedColor() const { return blinking(m_markedColor); }
    void setHighlight(const std::string& color);
    bool isHighlighted() const { return m_highlightColor != Color::white; }
    Color getHighlightColor() const { return blinking(m_highlightColor); }
    void setShader(const std::string& name);
    uint8_t getShaderId() const { return m_shaderId; }
    void setScaleFactor(float scale, uint16_t duration);
    float getScaleFactor() const;
    void setAnimate(bool animate);
    bool canAnimate() const { return m_animate; }
    void setDrawable(bool drawable);
    bool isDrawable() const { return m_drawable; }
    bool canDraw(const Color& color = Color::white) const;
    // Whether the thing's draw of that type (its getThingType) is all its
    // look gives, with nothing drawn that changes by itself (an animation,
    // a blink, a program, an attachment): what it drew is drawn again
    // while LookRevision stays.
    virtual bool hasSteadyLook(const ThingType*) const { return false; }

protected:
    // canDraw with the type the caller looked up.
    bool canDrawAs(const ThingType* type, const Color& color) const;
    // The registration id of a named shader; 0 for none or an unknown name.
    static uint8_t shaderIdOf(const std::string& name);
    // Copies every field of Thing (for clones).
    void copyThingFields(const Thing& other);
    // The thing's type is another from now on: a tile works out again
    // what the thing makes of it, and no tile's count of its things holds
    // while it stands on one (an item made for a tile takes its id first).
    void forgetTileTraits()
    {
        m_tileTraitsRevision = 0;
        if (m_stackSlots != 0)
            s_unseenStackChanges.fetch_add(1, std::memory_order_relaxed);
    }

private:
    friend class Tile;

    // The stack slots that hold the thing (a clone starts in none), in
    // the attachments' tail.
    uint32_t m_stackSlots{0};
    // What the thing makes of its tile (see tile.cpp), as worked out from
    // its type at ThingType revision m_tileTraitsRevision (0: never). The
    // class is line-aligned: these open the line after the attachments'
    // count, which the fields a tile reads of its things and a draw reads
    // first share with them; the rest of a draw's fields lie in the next.
    uint64_t m_tileTraits{0};
    uint64_t m_tileTraitsRevision{0};
    // Changes to things on stacks that the tiles holding them do not see,
    // ever: an item that took another id, a thing that joined a second
    // stack slot (the stacks number it in turn).
    inline static std::atomic<uint64_t> s_unseenStackChanges{0};

protected:
    Position m_position;
    uint16_t m_id{0};
    int8_t m_stackPos{-1};
    bool m_drawable{true};
    uint8_t m_numPatternX{0};
    uint8_t m_numPatternY{0};
    uint8_t m_numPatternZ{0};
    uint8_t m_shaderId{0};
    Color m_markedColor{Color::white};
    bool m_animate{true};
    uint16_t m_scaleDuration{0};
    uint16_t m_scaleFactor{100};
    Timer m_animationTimer;
    // Last, so that a derived class's first fields (an item's colour)
    // follow in the same line.
    Color m_highlightColor{Color::white};

private:
    // setPosition of a new position: it replaces the old, then
    // onPositionChange hears of both.
    void moveTo(const Position& position);
    // getStackPos of a thing off the map or not numbered on a stack.
    int stackPosOffStack() const;
    bool flag(bool (ThingType::*test)() const) const
    {
        const ThingType* type = getThingType();
        return type && (type->*test)();
    }
    template<typename R>
    R value(R (ThingType::*get)() const) const
    {
        const ThingType* type = getThingType();
        return type ? (type->*get)() : R{};
    }
    template<typename R>
    R value(const R& (ThingType::*get)() const) const
    {
        const ThingType* type = getThingType();
        return type ? (type->*get)() : R{};
    }
    static Color blinking(const Color& color);
};
