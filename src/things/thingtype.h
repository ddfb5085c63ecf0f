#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/clock.h"
#include "graphics/declarations.h"
#include "lua/luaobject.h"
#include "stdext/color.h"
#include "stdext/geometry.h"
#include "things/thingtypeattr.h"

class FileStream;
class FramePhaseAnimation;
namespace korvalin::protobuf::appearances {
class Appearance;
class AppearanceFlags;
class AppearanceFlagMarket;
} // namespace korvalin::protobuf::appearances
class LightReceiver;
class KZMLNode;
using KZMLNodePtr = std::shared_ptr<KZMLNode>;

struct MarketData
{
    std::string name;
    uint8_t category{0};
    uint16_t requiredLevel{0};
    uint16_t restrictVocation{0};
    uint16_t showAs{0};
    uint16_t tradeAs{0};
};

struct NPCData
{
    std::string name;
    std::string location;
    uint32_t salePrice{0};
    uint32_t buyPrice{0};
    uint32_t currencyObjectTypeId{0};
    std::string currencyQuestFlagDisplayName;
};

struct Light
{
    uint8_t intensity{0};
    uint8_t color{215};
};

// Where one frame (a layer and pattern combination) of a phase texture lies,
// in texture pixels, edges inclusive.
struct ThingFrameRect
{
    int left{0};
    int top{0};
    int right{-1};
    int bottom{-1};
    int cellLeft{0};
    int cellTop{0};
    int cellRight{-1};
    int cellBottom{-1};
    int offsetX{0};
    int offsetY{0};

    bool isEmpty() const { return right < left || bottom < top; }
};

// The texture of one animation phase and the rectangles of its frames. A
// build publishes the whole record at once, so a reader sees either no
// texture or the texture with all its rectangles.
struct ThingTextureData
{
    TexturePtr texture;
    std::vector<ThingFrameRect> frames;
};

class ThingType;
using ThingTypePtr = std::shared_ptr<ThingType>;

// One look of the game world (an item, creature outfit, effect or missile):
// its sprite grid, animators, attribute flags and valued attributes, and
// the textures built from its sprites.
class ThingType : public LuaObject
{
public:
    ThingType();
    ~ThingType() override;

    static ThingTypePtr create() { return std::make_shared<ThingType>(); }

    // Counts the types made and dropped and the flag changes of any type,
    // so a cache of what types make of the world knows it is out of date.
    static uint64_t getRevision() { return s_revision.load(std::memory_order_relaxed); }
    // Counts the phase textures published (built or released) by any type.
    static uint64_t getTextureRevision() { return s_textureRevision.load(std::memory_order_acquire); }

    // While one lives, the thread's draws of a type with its texture note
    // the type in `types` (a type may come more than once), so that the
    // caller can note their use again without drawing them (noteDrawn).
    class UseRecorder
    {
    public:
        explicit UseRecorder(std::vector<ThingType*>& types);
        ~UseRecorder();
        UseRecorder(const UseRecorder&) = delete;
        UseRecorder& operator=(const UseRecorder&) = delete;

    private:
        std::vector<ThingType*>* const m_outer;
    };
    // What a draw from a built texture notes: the type is in use now, so
    // its textures are not released as idle.
    void noteDrawn()
    {
        // Stored only when it moves on: the recording threads share the line.
        const int64_t now = g_clock.millis();
        if (m_lastUseMillis.load(std::memory_order_relaxed) != now)
            m_lastUseMillis.store(now, std::memory_order_relaxed);
    }

    // Reads one definition of a definition file (see thingtypedat.cpp).
    void unserialize(uint16_t clientId, ThingCategory category, FileStream& stream);
    // Applies the settings of a thing list's node.
    void unserializeKzml(const KZMLNodePtr& node);
    // Fills a fresh type from an entry of the appearance catalogue (see
    // appearancetype.cpp); throws when the entry has too many sprites or
    // phases.
    void unserializeAppearance(uint16_t clientId, ThingCategory category,
                               const korvalin::protobuf::appearances::Appearance& appearance);
    // Lays the catalogue's flags over the type: bits are only ever set.
    void applyAppearanceFlags(const korvalin::protobuf::appearances::AppearanceFlags& flags);

    uint16_t getId() const { return m_id; }
    ThingCategory getCategory() const { return m_category; }
    uint16_t getClassification() const { return m_classification; }
    bool isNull() const { return m_null; }

    const Size& getSize() const { return m_size; }
    int getWidth() const { return m_size.width(); }
    int getHeight() const { return m_size.height(); }
    int getRealSize() const { return m_realSize; }
    const Point& getDisplacement() const { return m_displacement; }
    int getDisplacementX() const { return m_displacement.x; }
    int getDisplacementY() const { return m_displacement.y; }
    int getLayers() const { return m_layers; }
    int getNumPatternX() const { return m_numPatternX; }
    int getNumPatternY() const { return m_numPatternY; }
    int getNumPatternZ() const { return m_numPatternZ; }
    int getAnimationPhases() const;
    int getIdleAnimationPhases() const;
    FramePhaseAnimation* getAnimator() const { return m_movingAnimator.get(); }
    FramePhaseAnimation* getIdleAnimator() const { return m_idleAnimator.get(); }

    uint16_t getGroundSpeed() const { return m_groundSpeed; }
    uint16_t getMaxTextLength() const { return m_maxTextLength; }
    uint8_t getMinimapColor() const { return m_minimapColor; }
    uint8_t getLensHelp() const { return m_lensHelp; }
    uint8_t getElevation() const { return m_elevation; }
    uint8_t getClothSlot() const { return m_clothSlot; }
    uint8_t getDefaultAction() const { return m_defaultAction; }
    const Light& getLight() const { return m_light; }
    const MarketData& getMarketData() const { return m_marketData; }
    const std::vector<NPCData>& getNpcSaleData() const { return m_npcSaleData; }
    const std::vector<uint32_t>& getSprites() const { return m_sprites; }
    uint32_t getCyclopediaType() const { return m_cyclopediaType; }
    uint32_t getProficiencyId() const { return m_proficiencyId; }
    uint32_t getSkillWheelGemQualityId() const { return m_skillWheelGemQualityId; }
    uint32_t getSkillWheelGemVocationId() const { return m_skillWheelGemVocationId; }
    const std::string& getName() const { return m_name; }
    const std::string& getDescription() const { return m_description; }
    const std::string& getImage() const { return m_image; }
    float getOpacity() const { return m_opacity; }
    bool isOpaque() const { return m_opaque == 1; }
    int getOpaqueState() const { return m_opaque; }
    uint64_t getFlags() const { return m_flags; }
    int getMeanPrice() const;

    bool hasAttribute(int attr) const;
    bool hasFlagBit(int bit) const { return (m_flags >> bit) & 1; }
    void setPathable(bool pathable);

    bool isGround() const { return hasFlagBit(0); }
    bool isGroundBorder() const { return hasFlagBit(1); }
    bool isOnBottom() const { return hasFlagBit(2); }
    bool isOnTop() const { return hasFlagBit(3); }
    bool isContainer() const { return hasFlagBit(4); }
    bool isStackable() const { return hasFlagBit(5); }
    bool isForceUse() const { return hasFlagBit(6); }
    bool isMultiUse() const { return hasFlagBit(7); }
    bool isWritable() const { return hasFlagBit(8); }
    bool isChargeable() const { return hasFlagBit(9); }
    bool isWritableOnce() const { return hasFlagBit(10); }
    bool isFluidContainer() const { return hasFlagBit(11); }
    bool isSplash() const { return hasFlagBit(12); }
    bool isNotWalkable() const { return hasFlagBit(13); }
    bool isNotMoveable() const { return hasFlagBit(14); }
    bool blockProjectile() const { return hasFlagBit(15); }
    bool isNotPathable() const { return hasFlagBit(16); }
    bool isPickupable() const { return hasFlagBit(17); }
    bool isHangable() const { return hasFlagBit(18); }
    bool isHookSouth() const { return hasFlagBit(19); }
    bool isHookEast() const { return hasFlagBit(20); }
    bool isRotateable() const { return hasFlagBit(21); }
    bool hasLight() const { return hasFlagBit(22); }
    bool isDontHide() const { return hasFlagBit(23); }
    bool isTranslucent() const { return hasFlagBit(24); }
    bool hasDisplacement() const { return hasFlagBit(25); }
    bool hasElevation() const { return hasFlagBit(26); }
    bool isLyingCorpse() const { return hasFlagBit(27); }
    bool isAnimateAlways() const { return hasFlagBit(28); }
    bool hasMiniMapColor() const { return hasFlagBit(29); }
    bool hasLensHelp() const { return hasFlagBit(30); }
    bool isFullGround() const { return hasFlagBit(31); }
    bool isIgnoreLook() const { return hasFlagBit(32); }
    bool isCloth() const { return hasFlagBit(33); }
    bool isMarketable() const { return hasFlagBit(34); }
    bool isUsable() const { return hasFlagBit(35); }
    bool isWrapable() const { return hasFlagBit(36); }
    bool isUnwrapable() const { return hasFlagBit(37); }
    bool hasWearOut() const { return hasFlagBit(38); }
    bool hasClockExpire() const { return hasFlagBit(39); }
    bool hasExpire() const { return hasFlagBit(40); }
    bool hasExpireStop() const { return hasFlagBit(41); }
    bool isPodium() const { return hasFlagBit(42); }
    bool isTopEffect() const { return hasFlagBit(43); }
    bool hasDefaultAction() const { return hasFlagBit(44); }
    bool isDecoKit() const { return hasFlagBit(45); }
    bool isAmmo() const { return hasFlagBit(ThingFlagAmmo); }
    bool hasFloorChange() const { return hasFlagBit(48); }
    bool isDualWield() const { return hasFlagBit(ThingFlagDualWield); }
    bool hasSkillWheelGem() const { return hasFlagBit(ThingFlagSkillWheelGem); }

    bool isTall(bool useRealSize = false) const;
    bool isSingleDimension() const { return m_size.width() * m_size.height() == 1; }
    bool isSingleGround() const { return isGround() && isSingleDimension(); }
    bool isSingleGroundBorder() const { return isGroundBorder() && isSingleDimension(); }
    bool isDoubleGround() const { return isGround() && m_size.width() + m_size.height() == 4; }
    bool isDoubleGroundBorder() const { return isGroundBorder() && m_size.width() + m_size.height() == 4; }

    // Textures (thingtypetexture.cpp).
    int getSpriteIndex(int w, int h, int layer, int x, int y, int z, int phase) const;
    int getTextureIndex(int layer, int x, int y, int z) const;
    TexturePtr getTexture(int phase);
    // The phase record as a reader on any thread may see it.
    std::shared_ptr<const ThingTextureData> getTextureData(int phase) const;
    void loadTexture(int phase);
    // Queues one frame on the current draw pool, dest being the top-left
    // corner of the frame's bottom-right tile before displacement.
    void draw(const Point& dest, int layer, int x, int y, int z, int phase, const Color& color, bool drawThings = true,
              LightReceiver* lights = nullptr);
    int getExactSizeFor(int layer, int x, int y, int z, int phase);
    int getExactHeight();
    bool isTextureLoading() const { return m_textureLoading.load(std::memory_order_acquire); }
    // Empties every phase texture when the type was not asked for one for
    // longer than idleMillis; the frame rectangles stay.
    void releaseTexturesIfIdle(int64_t idleMillis);
    bool hasTexture(int phase) const;

    // Settings of the appearance catalogue and of thing lists.
    void setOpacity(float opacity)
    {
        m_opacity = opacity;
        countChange();
    }
    void setImage(std::string image) { m_image = std::move(image); }
    void setFlagBit(int bit, bool on);

private:
    static void countChange() { s_revision.fetch_add(1, std::memory_order_relaxed); }
    inline static std::atomic<uint64_t> s_revision{1};
    inline static std::atomic<uint64_t> s_textureRevision{1};

    void readAttributes(FileStream& stream);
    void readAttributePayload(int attr, FileStream& stream);
    void readFrameGroups(FileStream& stream);
    void applyMarketFlag(const korvalin::protobuf::appearances::AppearanceFlagMarket& market);
    void regroupMixedSizes(std::span<const Size> groupSizes, std::span<const size_t> groupSpriteCounts);
    void publishTextureData(int phase, std::shared_ptr<const ThingTextureData> data);
    // Inside a read section, of a made slot: the record without a reference.
    const ThingTextureData* readTextureData(int phase) const;
    bool makeTextureSlots(int phase);
    // 0 until the slots are made.
    int textureSlotCount() const;
    void drawWithFrameBuffer(const TexturePtr& texture, const Rect& dest, const Rect& source, const Color& color);

    ThingCategory m_category{ThingLastCategory};
    bool m_null{true};
    // Set by a worker that builds a texture, read by the recording threads.
    std::atomic<int8_t> m_opaque{-1};
    Size m_size{-1, -1};
    Point m_displacement;
    std::unique_ptr<FramePhaseAnimation> m_movingAnimator;
    std::unique_ptr<FramePhaseAnimation> m_idleAnimator;
    uint8_t m_animationPhases{0};
    uint8_t m_realSize{0};
    uint8_t m_numPatternX{0};
    uint8_t m_numPatternY{0};
    uint8_t m_numPatternZ{0};
    uint8_t m_layers{0};
    uint8_t m_exactHeight{0};
    uint8_t m_minimapColor{0};
    uint8_t m_clothSlot{0};
    uint8_t m_lensHelp{0};
    uint8_t m_elevation{0};
    uint8_t m_defaultAction{0};
    uint16_t m_id{0};
    uint16_t m_groundSpeed{0};
    uint16_t m_maxTextLength{0};
    uint16_t m_classification{0};
    uint32_t m_cyclopediaType{0};
    uint32_t m_proficiencyId{0};
    uint64_t m_flags{0};
    MarketData m_marketData;
    std::vector<NPCData> m_npcSaleData;
    Light m_light;
    float m_opacity{1.0f};
    std::string m_image;
    std::vector<uint32_t> m_sprites;
    // One slot per animation phase, made once by the first texture request
    // (most types are never drawn) and read by the recording threads (the
    // map, its lights and the interface at once) while a worker builds:
    // each slot is swapped whole. Read only once the ready flag is set. The
    // recordings read the plain pointer inside their read section; what a
    // swap replaces is retired to g_readSections.
    struct TextureSlot
    {
        std::atomic<std::shared_ptr<const ThingTextureData>> owner;
        std::atomic<const ThingTextureData*> current{nullptr};
    };
    std::vector<TextureSlot> m_textures;
    std::once_flag m_textureSlotsMade;
    std::atomic<bool> m_textureSlotsReady{false};
    std::atomic<bool> m_textureLoading{false};
    // The program clock's milliseconds at the last draw, from any recording thread.
    std::atomic<int64_t> m_lastUseMillis{g_clock.millis()};
    std::string m_name;
    std::string m_description;
    uint32_t m_skillWheelGemQualityId{0};
    uint32_t m_skillWheelGemVocationId{0};

    friend class ThingTypeTextureBuilder;
};
