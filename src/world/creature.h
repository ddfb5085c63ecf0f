#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/timer.h"
#include "events/event.h"
#include "events/scheduledevent.h"
#include "graphics/cachedtext.h"
#include "graphics/declarations.h"
#include "stdext/color.h"
#include "world/outfit.h"
#include "world/paperdolllist.h"
#include "world/thing.h"

class UIWidget;
struct MapViewInformation;
using UIWidgetPtr = std::shared_ptr<UIWidget>;

// One entry of the server's icon list of a creature.
struct CreatureIcon
{
    uint8_t first{0};
    uint8_t second{0};
    uint16_t count{0};

    bool operator==(const CreatureIcon&) const = default;
};

// A texture drawn for one of the server's icons, with its source area and
// the count shown over it.
struct CreatureIconTexture
{
    TexturePtr texture;
    Rect source;
    uint16_t count{0};
};

// A living being on the map: the local player, other players, monsters and
// NPCs. The protocol fills its state through the setters, which tell the
// creature's Lua object what changed; the map puts it on tiles and takes it
// off, which this class turns into appearing, walking and disappearing.
class Creature : public Thing
{
public:
    // Creature types the server sends.
    enum Type : uint8_t
    {
        TypePlayer = 0,
        TypeMonster,
        TypeNpc,
        TypeOwnSummon,
        TypeOtherSummon,
        TypeHidden, // has no information drawn over it
        TypeUnknown = 255
    };
    // A percent the server has not sent yet.
    static constexpr uint8_t UnknownPercent = 101;

    Creature();
    ~Creature() override;

    static CreaturePtr create() { return std::make_shared<Creature>(); }
    // How many creatures are alive in the process.
    static int getLiveCount();

    CreaturePtr asCreature() { return std::static_pointer_cast<Creature>(shared_from_this()); }

    // Thing
    void setId(uint32_t id) override { m_creatureId = id; }
    uint32_t getId() const override { return m_creatureId; }
    bool isCreature() const override { return true; }
    Point getDisplacement() const override;
    int getDisplacementX() const override;
    int getDisplacementY() const override;
    Light getLight() const override;
    bool hasLight() const override;
    void onPositionChange(const Position& newPosition, const Position& oldPosition) override;
    void onAppear() override;
    void onDisappear() override;
    ThingType* getThingType() const override;
    void onEffectAttaching(const AttachedEffectPtr& effect) override;
    void onEffectAttached(const AttachedEffectPtr& effect) override;
    void onEffectDetaching(const AttachedEffectPtr& effect) override;

    // Drawing (creaturedraw.cpp), into the current draw pool.
    void draw(const Point& dest, bool drawThings, LightReceiver* lightView) override;
    void drawLight(const Point& dest, LightReceiver* lightView) override;
    // What drawInformation shows; the map view always adds InformationAlways.
    enum InformationFlags : uint32_t
    {
        InformationAlways = 1,
        InformationHealthBar = 4,
        InformationName = 8,
        InformationManaBar = 16,
        InformationHarmony = 32
    };
    // Name, bars, icons and the creature's text over the creature whose
    // tile is at `dest` (a frame point of the view), into the current pool
    // (creatureinformation.cpp).
    void drawInformation(const MapViewInformation& view, const Point& dest, uint32_t flags);
    int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int phase = 0) override;
    // Outfit, mount, paperdolls and attached effects at `point`; white
    // draws the normal colours, another colour the mark or highlight pass.
    void internalDraw(Point point, const Color& color);
    // The picture into a widget's rectangle, through a frame buffer; a
    // size of 0 fills the rectangle.
    void drawInWidget(const Rect& dest, uint8_t size, bool center);
    // The phase of the outfit's type, or of the mount's.
    uint16_t getCurrentAnimationPhase(bool mount = false) const;

    // Walking (creaturewalk.cpp): a step slides the drawing from the old
    // tile to the new one, on which the creature already stands.
    virtual void walk(const Position& oldPosition, const Position& newPosition);
    // Ends a running step early.
    virtual void stopWalk();
    virtual void terminateWalk();
    virtual void onWalking() {}
    // The step time towards `direction` (InvalidDirection: the last step's
    // end), the diagonal one for a diagonal last step unless ignored.
    uint16_t getStepDuration(bool ignoreDiagonal = false, Kvn::Direction direction = Kvn::InvalidDirection);
    // One walk update and the scheduling of the next.
    void nextWalkUpdate();
    int64_t getWalkTicksElapsed() const { return m_walkTimer.ticksElapsed(); }
    float getStepProgress() const;
    float getStepTicksLeft() const;
    // Plays the walk animation in place every speed / S ms; 0 stops it.
    void setStaticWalking(uint16_t speed);
    // Lifts the drawing along a parabola; nothing while a jump runs.
    void jump(int height, int duration);
    int getDrawElevation() const;
    bool hasSpeedFormula() const;
    const Point& getWalkOffset() const { return m_walkOffset; }
    const PointF& getJumpOffset() const { return m_jumpOffset; }
    uint8_t getWalkAnimationPhase() const { return m_walkAnimationPhase; }
    uint8_t getWalkedPixels() const { return m_walkedPixels; }
    const TilePtr& getWalkingTile() const { return m_walkingTile; }
    const Position& getLastStepFromPosition() const { return m_lastStepFrom; }
    const Position& getLastStepToPosition() const { return m_lastStepTo; }
    Kvn::Direction getLastStepDirection() const { return m_lastStepDirection; }

    // A text of its own shown with the creature, made on first use.
    void setText(const std::string& text, const Color& color);
    std::string getText() const;
    void clearText() { setText({}, Color::white); }
    const StaticTextPtr& getStaticText() const { return m_text; }

    // Identity and state.
    const std::string& getName() const { return m_nameCache.getText(); }
    void setName(const std::string& name);
    uint8_t getHealthPercent() const { return m_healthPercent; }
    void setHealthPercent(uint8_t percent);
    uint8_t getManaPercent() const { return m_manaPercent; }
    void setManaPercent(uint8_t percent) { m_manaPercent = percent; }
    uint8_t getSkull() const { return m_skull; }
    void setSkull(uint8_t skull);
    uint8_t getShield() const { return m_shield; }
    void setShield(uint8_t shield);
    uint8_t getEmblem() const { return m_emblem; }
    void setEmblem(uint8_t emblem);
    uint8_t getType() const { return m_type; }
    void setType(uint8_t type);
    uint8_t getIcon() const { return m_icon; }
    void setIcon(uint8_t icon);
    // Empty when the server never sent a list.
    const std::vector<CreatureIcon>& getIcons() const;
    void setIcons(const std::vector<CreatureIcon>& icons);
    bool hasIconsRecord() const { return m_icons != nullptr; }
    void setIconsTexture(const std::string& path, const Rect& source, uint16_t count);
    // Empty when no icon texture was set.
    const std::vector<CreatureIconTexture>& getIconTextures() const;
    // Raises "onCreate" once the protocol made the creature.
    void onCreate();

    // Textures drawn over the creature.
    void setSkullTexture(const std::string& path);
    void setShieldTexture(const std::string& path, bool blink);
    void setEmblemTexture(const std::string& path);
    void setTypeTexture(const std::string& path);
    void setIconTexture(const std::string& path);
    void setTypingIconTexture(const std::string& path);
    const TexturePtr& getSkullTexture() const { return m_skullTexture; }
    const TexturePtr& getShieldTexture() const { return m_shieldTexture; }
    const TexturePtr& getEmblemTexture() const { return m_emblemTexture; }
    const TexturePtr& getTypeTexture() const { return m_typeTexture; }
    const TexturePtr& getIconTexture() const { return m_iconTexture; }
    // The configured "typing-icon" until another is set; loaded on first
    // use, not for every creature made.
    const TexturePtr& getTypingIconTexture();
    // The blink phase of a blinking shield: shown or not.
    bool isShieldShown() const { return m_showShield; }
    bool isShieldBlinking() const { return m_shieldBlink; }
    void updateShield();

    // A widget drawn instead of the bars; the map records it as attached to
    // the creature and destroys the one it replaces.
    void setWidgetInformation(const UIWidgetPtr& widget);
    const UIWidgetPtr& getWidgetInformation() const { return m_widgetInformation; }
    uint16_t getSpeed() const { return m_speed; }
    void setSpeed(uint16_t speed);
    uint16_t getBaseSpeed() const { return m_baseSpeed; }
    void setBaseSpeed(uint16_t baseSpeed);
    // The speed the server's formula makes of the speed; 0 without one.
    uint16_t getFormulaSpeed() const { return m_formulaSpeed; }
    Kvn::Direction getDirection() const { return m_direction; }
    void setDirection(Kvn::Direction direction);
    // The pattern x a direction is drawn with: diagonals face east or west.
    static uint8_t patternDirection(Kvn::Direction direction);
    // Faces `direction` now, or when the current step ends.
    void turn(Kvn::Direction direction);
    uint32_t getMasterId() const { return m_masterId; }
    void setMasterId(uint32_t id) { m_masterId = id; }
    uint8_t getVocation() const { return m_vocation; }
    void setVocation(uint8_t vocation) { m_vocation = vocation; }
    bool getTyping() const { return m_typing; }
    void setTyping(bool typing) { m_typing = typing; }
    // Asks the game to send the typing flag.
    void sendTyping();
    bool isPassable() const { return m_passable; }
    void setPassable(bool passable) { m_passable = passable; }
    const Light& getOwnLight() const { return m_light; }
    void setLight(const Light& light) { m_light = light; }
    const Color& getInformationColor() const { return m_informationColor; }

    // The look.
    const Outfit& getOutfit() const { return m_outfit; }
    void setOutfit(const Outfit& outfit, bool raiseEvent = true);
    ThingType* getMountThingType() const;
    bool isMounted() const { return m_outfit.hasMount(); }
    bool isDrawingOutfitColor() const { return m_drawOutfitColor; }
    void setDrawOutfitColor(bool draw) { m_drawOutfitColor = draw; }
    uint8_t getMountShaderId() const { return m_mountShaderId; }
    void setMountShader(const std::string& name);
    const std::string& getNameShader() const { return m_nameShader; }
    void setNameShader(const std::string& name) { m_nameShader = name; }
    uint8_t getPatternX() const { return m_numPatternX; }
    uint8_t getPatternZ() const { return m_numPatternZ; }

    // Squares, bounce and the walk animation lock.
    void addTimedSquare(uint8_t color);
    void removeTimedSquare() { m_timedSquareVisible = false; }
    bool isTimedSquareVisible() const { return m_timedSquareVisible; }
    const Color& getTimedSquareColor() const { return m_timedSquareColor; }
    void showStaticSquare(const Color& color);
    void hideStaticSquare() { m_staticSquareVisible = false; }
    bool isStaticSquareVisible() const { return m_staticSquareVisible; }
    const Color& getStaticSquareColor() const { return m_staticSquareColor; }
    void setBounce(uint8_t minHeight, uint8_t height, uint16_t speed);
    void setDisableWalkAnimation(bool disable);
    bool isDisabledWalkAnimation() const { return m_walkAnimationLock > 0; }

    // Derived tests.
    bool isDead() const { return m_healthPercent == 0; }
    bool isFullHealth() const { return m_healthPercent == 100; }
    // The local player can shoot at this creature's tile (Tile::canShoot).
    bool canShoot(int distance) const;
    bool isInvisible() const { return m_outfit.isInvisible(); }
    bool canBeSeen() const { return !isInvisible() || isPlayer(); }
    bool isRemoved() const { return m_removed; }
    bool isWalking() const { return m_walking; }
    bool isCameraFollowing() const { return m_cameraFollowing; }
    void setCameraFollowing(bool following) { m_cameraFollowing = following; }
    void allowAppearWalk() { m_allowAppearWalk = true; }
    const Position& getOldPosition() const { return m_oldPosition; }

    // Posts onCovered(new, old) when it changes.
    void setCovered(bool covered);
    bool isCovered() const { return m_covered; }

    // Paperdolls, drawn with the outfit by priority (PaperdollList).
    const std::vector<PaperdollPtr>& getPaperdolls() const { return m_paperdolls.get(); }
    const PaperdollList& getPaperdollList() const { return m_paperdolls; }
    void attachPaperdoll(const PaperdollPtr& paperdoll)
    {
        m_paperdolls.attach(asCreature(), paperdoll, patternDirection(m_direction));
    }
    bool detachPaperdollById(uint16_t id) { return m_paperdolls.detachById(asCreature(), id); }
    bool detachPaperdollBySlot(uint8_t slot) { return m_paperdolls.detachBySlot(asCreature(), slot); }
    void clearPaperdolls() { m_paperdolls.clear(asCreature()); }
    PaperdollPtr getPaperdollById(uint16_t id) const { return m_paperdolls.getById(id); }
    bool hasPaperdoll(uint16_t id) const { return m_paperdolls.has(id); }

protected:
    void drawOutfitLayers(const Point& point, ThingType& type, int phase, const Color& color);
    void drawOtherOutfit(const Point& point, ThingType& type, const Color& color);
    void updateWalk();
    void updateWalkAnimation();
    void updateWalkOffset(int pixels);
    void updateWalkingTile();
    void updateJump();
    bool isDiagonalStep() const { return m_lastStepDirection >= Kvn::NorthEast && m_lastStepDirection <= Kvn::NorthWest; }

    // Looks the outfit's type up without the creature (the mount's too).
    static ThingType* outfitThingType(const Outfit& outfit);
    // The outfit's displacement on one axis, the mount's when mounted.
    int displacementOn(int Point::*axis) const;

    CachedText m_nameCache;
    StaticTextPtr m_text;
    std::string m_nameShader;
    Outfit m_outfit;
    Light m_light;
    Color m_informationColor{Color::white};
    Color m_timedSquareColor{Color::white};
    Color m_staticSquareColor{Color::white};
    PaperdollList m_paperdolls;
    Position m_oldPosition;
    Position m_lastStepFrom;
    Position m_lastStepTo;
    Point m_walkOffset;
    PointF m_jumpOffset;
    TilePtr m_walkingTile;
    Timer m_walkTimer;
    Timer m_footTimer;
    Timer m_jumpTimer;
    EventPtr m_walkUpdateEvent;
    ScheduledEventPtr m_walkFinishEvent;
    float m_jumpHeight{0};
    float m_jumpDuration{0};
    Timer m_bounceTimer;
    EventPtr m_disappearEvent;
    ScheduledEventPtr m_timedSquareEvent;
    // The outfits transform effects put aside, put back when they go.
    std::unordered_map<const AttachedEffect*, Outfit> m_savedOutfits;
    struct Icons
    {
        std::vector<CreatureIcon> entries;
        std::vector<CreatureIconTexture> textures;
        CachedText countText;
    };
    Icons& icons();

    std::unique_ptr<Icons> m_icons;
    TexturePtr m_skullTexture;
    TexturePtr m_shieldTexture;
    TexturePtr m_emblemTexture;
    TexturePtr m_typeTexture;
    TexturePtr m_iconTexture;
    TexturePtr m_typingIconTexture;
    UIWidgetPtr m_widgetInformation;
    ScheduledEventPtr m_shieldEvent;
    uint32_t m_creatureId{0};
    uint32_t m_masterId{0};
    uint16_t m_formulaSpeed{0};
    uint16_t m_speed{0};
    uint16_t m_baseSpeed{0};
    uint16_t m_bounceSpeed{0};
    uint16_t m_staticWalkSpeed{0};
    // The step cache: what the durations were computed for, and them.
    uint16_t m_cachedSpeed{0};
    uint16_t m_cachedGroundSpeed{0};
    uint16_t m_stepDuration{0};
    uint16_t m_walkUpdateInterval{0};
    // The clock's time at the walk's last update.
    int64_t m_walkUpdateMillis{-1};
    uint16_t m_diagonalStepDuration{0};
    Kvn::Direction m_direction{Kvn::South};
    Kvn::Direction m_walkTurnDirection{Kvn::InvalidDirection};
    Kvn::Direction m_lastStepDirection{Kvn::InvalidDirection};
    uint8_t m_walkedPixels{0};
    uint8_t m_walkAnimationPhase{0};
    uint8_t m_type{TypeUnknown};
    uint8_t m_healthPercent{UnknownPercent};
    uint8_t m_manaPercent{UnknownPercent};
    uint8_t m_skull{0};
    uint8_t m_icon{0};
    uint8_t m_shield{0};
    uint8_t m_emblem{0};
    uint8_t m_vocation{0};
    uint8_t m_exactSize{0};
    uint8_t m_walkAnimationLock{0};
    uint8_t m_mountShaderId{0};
    uint8_t m_bounceMinHeight{0};
    uint8_t m_bounceHeight{0};
    bool m_walking{false};
    bool m_passable{false};
    bool m_allowAppearWalk{false};
    bool m_timedSquareVisible{false};
    bool m_staticSquareVisible{false};
    bool m_cameraFollowing{false};
    bool m_removed{true};
    bool m_drawOutfitColor{true};
    bool m_typing{false};
    bool m_covered{false};
    bool m_shieldBlink{false};
    bool m_showShield{true};
    bool m_typingIconLoaded{false};
};
