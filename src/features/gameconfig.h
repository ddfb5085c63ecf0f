/*
 * Holds the settings that describe the game world's map, tiles, creatures, timings and fonts, and
 * offers them through read-only getters. Each value starts at the default written beside its
 * member, may be replaced by init(), and has no public setter. Fonts take two steps: init()
 * settles the names, then loadFonts() turns them into shared font objects, which terminate()
 * releases. Other code uses the object behind g_gameConfig.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kzml/declarations.h"

// A forward declaration is enough for the shared pointers below. Code that calls methods on a font
// has to include graphics/bitmapfont.h itself.
class BitmapFont;
using BitmapFontPtr = std::shared_ptr<BitmapFont>;

// The client's tuning values for the game world; built-in defaults until
// the setup file is read at start.
class GameConfig
{
public:
    // Written without an extension; init() passes "kzml" along with it when it asks the resource
    // manager for the path.
    static constexpr const char* SetupFile = "/data/setup";

    // Reads the setup file. What cannot be read is logged and keeps its
    // default; the graphics options' font names win over the file's.
    void init();
    // Releases the five fonts.
    void terminate();
    // Resolves the five font names, building TrueType fonts from their
    // "file|size[|stroke width[|stroke colour]]" descriptors.
    void loadFonts();

    uint8_t getSpriteSize() const { return m_spriteSize; }
    uint16_t getLastSupportedVersion() const { return m_lastSupportedVersion; }
    bool isDrawingTyping() const { return m_drawTyping; }
    // Refers to the member itself, so a later init() that reads another icon changes what a kept
    // reference shows.
    const std::string& getTypingIcon() const { return m_typingIcon; }

    int getMapViewportWidth() const { return m_mapViewportWidth; }
    int getMapViewportHeight() const { return m_mapViewportHeight; }
    uint8_t getMapMaxZ() const { return m_mapMaxZ; }
    uint8_t getMapSeaFloor() const { return m_mapSeaFloor; }
    uint8_t getMapUndergroundFloor() const { return m_mapUndergroundFloor; }
    uint8_t getMapAwareUndergroundFloorRange() const { return m_mapAwareUndergroundFloorRange; }

    uint8_t getTileMaxElevation() const { return m_tileMaxElevation; }
    uint8_t getTileMaxThings() const { return m_tileMaxThings; }
    uint8_t getTileTransparentFloorViewRange() const { return m_tileTransparentFloorViewRange; }

    bool isDrawingInformationByWidget() const { return m_drawInformationByWidget; }
    bool isForcingNewWalkingFormula() const { return m_forceNewWalkingFormula; }
    bool isAdjustCreatureInformationBasedCropSize() const { return m_adjustCreatureInformationBasedCropSize; }
    bool isUseCropSizeForUIDraw() const { return m_useCropSizeForUIDraw; }
    uint16_t getShieldBlinkTicks() const { return m_shieldBlinkTicks; }
    uint16_t getVolatileSquareDuration() const { return m_volatileSquareDuration; }
    double getCreatureDiagonalWalkSpeed() const { return m_creatureDiagonalWalkSpeed; }
    double getPlayerDiagonalWalkSpeed() const { return m_playerDiagonalWalkSpeed; }

    uint16_t getInvisibleTicksPerFrame() const { return m_invisibleTicksPerFrame; }
    uint16_t getItemTicksPerFrame() const { return m_itemTicksPerFrame; }
    uint16_t getEffectTicksPerFrame() const { return m_effectTicksPerFrame; }
    uint16_t getMissileTicksPerFrame() const { return m_missileTicksPerFrame; }
    uint16_t getAnimatedTextDuration() const { return m_animatedTextDuration; }
    uint16_t getStaticDurationPerCharacter() const { return m_staticDurationPerCharacter; }
    uint16_t getMinStaticTextDuration() const { return m_minStaticTextDuration; }

    // The names of the fonts loadFonts resolved; "" before it ran.
    std::string getCreatureNameFontName() const;
    std::string getAnimatedTextFontName() const;
    std::string getStaticTextFontName() const;
    std::string getWidgetTextFontName() const;
    // These return references to the members, which are null before loadFonts, after terminate and
    // for a name that gave no font. Test before use, and copy the pointer to keep a font alive
    // past terminate().
    const BitmapFontPtr& getCreatureNameFont() const { return m_creatureNameFont; }
    const BitmapFontPtr& getAnimatedTextFont() const { return m_animatedTextFont; }
    const BitmapFontPtr& getStaticTextFont() const { return m_staticTextFont; }
    const BitmapFontPtr& getWidgetTextFont() const { return m_widgetTextFont; }
    const BitmapFontPtr& getItemCountFont() const { return m_itemCountFont; }

private:
    // Each loader reads the direct children of the node it is given. They are meant to run inside
    // init(), whose handler catches what they throw.
    void loadGameSection(const KZMLNodePtr& section);
    void loadMapFloorSettings(const KZMLNodePtr& section);
    void loadTileSection(const KZMLNodePtr& section);
    void loadCreatureSection(const KZMLNodePtr& section);
    void loadPlayerSection(const KZMLNodePtr& section);
    void loadRenderSection(const KZMLNodePtr& section);
    void loadFontSection(const KZMLNodePtr& section);

    // What stands here is used whenever the setup file lacks the tag or cannot be parsed. A wider
    // range needs a wider type here, in the getter and in the loader's integer<> call together.
    uint8_t m_spriteSize{32};
    uint16_t m_lastSupportedVersion{1511};
    bool m_drawTyping{false};
    std::string m_typingIcon{"/images/game/console/typing"};

    // Plain int, because both come from a Size and are not narrowed like the floor numbers below.
    int m_mapViewportWidth{8};
    int m_mapViewportHeight{6};
    uint8_t m_mapMaxZ{15};
    uint8_t m_mapSeaFloor{7};
    uint8_t m_mapUndergroundFloor{2};
    uint8_t m_mapAwareUndergroundFloorRange{2};

    uint8_t m_tileMaxElevation{24};
    uint8_t m_tileMaxThings{10};
    uint8_t m_tileTransparentFloorViewRange{2};

    bool m_drawInformationByWidget{false};
    bool m_forceNewWalkingFormula{true};
    bool m_adjustCreatureInformationBasedCropSize{false};
    bool m_useCropSizeForUIDraw{true};
    uint16_t m_shieldBlinkTicks{500};
    uint16_t m_volatileSquareDuration{1000};
    // Two independent values that merely start out equal: a file that sets only the creature speed
    // to 2.0 leaves the player at 3.0.
    double m_creatureDiagonalWalkSpeed{3.0};
    double m_playerDiagonalWalkSpeed{3.0};

    // The default, the file's number and the getter share one unit; nothing converts between them.
    uint16_t m_invisibleTicksPerFrame{500};
    uint16_t m_itemTicksPerFrame{500};
    uint16_t m_effectTicksPerFrame{75};
    uint16_t m_missileTicksPerFrame{75};
    uint16_t m_animatedTextDuration{1000};
    uint16_t m_staticDurationPerCharacter{60};
    uint16_t m_minStaticTextDuration{3000};

    // A name can come from three places, each replacing the one before: the default here, the
    // file's font section, then a non-empty option. If the result is a descriptor, loadFonts
    // overwrites it with the name of the font it built.
    std::string m_creatureNameFontName{"verdana-11px-rounded"};
    std::string m_animatedTextFontName{"verdana-11px-rounded"};
    std::string m_staticTextFontName{"verdana-11px-rounded"};
    std::string m_widgetTextFontName{"verdana-11px-antialised"};
    std::string m_itemCountFontName{"verdana-8px-rounded"};
    // Shared with the font manager's callers, and filled only by loadFonts; changing a name
    // afterwards has no effect on these until it runs again.
    BitmapFontPtr m_creatureNameFont;
    BitmapFontPtr m_animatedTextFont;
    BitmapFontPtr m_staticTextFont;
    BitmapFontPtr m_widgetTextFont;
    BitmapFontPtr m_itemCountFont;
};

// A reference, so it is used with a dot and can never be pointed at another object.
extern GameConfig& g_gameConfig;
