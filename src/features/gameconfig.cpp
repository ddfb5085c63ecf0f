/*
 * Fills the game's settings from a KZML setup file and later turns the configured font names into
 * font objects. init() parses the file and hands each "game" or "font" section to a loader that
 * matches child tags and writes members, so an absent tag leaves the built-in default; non-empty
 * font options are then laid over the result. loadFonts() belongs after init(), because it works
 * on the names init() leaves behind. terminate() drops the fonts but keeps the names. The loaders
 * catch nothing themselves: an exception while reading ends up in the one handler in init().
 */
#include "features/gameconfig.h"

#include <exception>
#include <vector>

#include "core/global.h"
#include "core/logger.h"
#include "graphics/bitmapfont.h"
#include "graphics/fontmanager.h"
#include "kzml/kzmldocument.h"
#include "resources/resourcemanager.h"
#include "settings/configmanager.h"
#include "stdext/cast.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

namespace
{
    // Local to this file; other code reaches the object through the reference g_gameConfig.
    Global<GameConfig> s_gameConfig;

    // An integer key, narrowed to its field.
    template<typename T>
    T integer(const KZMLNodePtr& node)
    {
        // There is no range check, so the file's number has to fit the field: the cast keeps the
        // low bits, and 300 read into a uint8_t becomes 44.
        return static_cast<T>(node->value<int>());
    }

    // Replaces a descriptor "file|size[|stroke width[|stroke colour]]" by
    // the name of the TrueType font it builds; anything else stays a name.
    void importDescribedFont(std::string& name)
    {
        // A plain name such as "verdana-11px-rounded" has no '|' and leaves here untouched.
        if (name.find('|') == std::string::npos)
            return;
        // Every '|' splits, empty fields too, but one after the last '|' does not count.
        std::vector<std::string> fields;
        // Ends only through the break, after the field behind the last '|' is stored. For
        // "a.ttf|12|1" the bars are at 5 and 8, which gives "a.ttf", "12" and "1"; in the last
        // round bar is npos, and substr cuts the huge count down to the rest of the string.
        for (size_t start = 0;;) {
            const size_t bar = name.find('|', start);
            fields.push_back(name.substr(start, bar - start));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        // The loop has stored at least one field, so back() is valid. One trailing empty field is
        // dropped: "a.ttf|12|" counts as two fields, and "a.ttf|" as one, which the next test
        // turns away.
        if (fields.back().empty())
            fields.pop_back();
        if (fields.size() < 2)
            return;
        // The size is required: when it is no number or below 1, the name keeps the whole
        // descriptor text, and loadFonts looks that text up as it stands.
        int size = 0;
        if (!stdext::cast(fields[1], size)) {
            g_logger.debug("Invalid TTF size in font descriptor: {}", name);
            return;
        }
        if (size < 1) {
            g_logger.debug("TTF size must be > 0 in font descriptor: {}", name);
            return;
        }
        int strokeWidth = 0;
        // Unlike the size, the stroke width is optional, so a bad or negative one does not reject
        // the font. It is set back to 0 because the conversion may have left another value, such
        // as -2, in the variable.
        if (fields.size() > 2 && (!stdext::cast(fields[2], strokeWidth) || strokeWidth < 0))
            strokeWidth = 0;
        Color strokeColor = Color::black;
        if (fields.size() > 3) {
            // Parsed into a separate variable so that a failed conversion cannot disturb the black
            // default. An exception from the cast leaves valid false and is handled like a plain
            // failure; the font is still built.
            Color parsed;
            bool valid = false;
            try {
                valid = stdext::cast(fields[3], parsed);
            } catch (const std::exception&) {
            }
            if (valid)
                strokeColor = parsed;
            else
                g_logger.debug("Invalid stroke color in font descriptor: {}", name);
        }
        // An empty result means no font was built, and the descriptor then stays in place.
        // Otherwise the caller's string, a member of GameConfig, is overwritten with the name to
        // look the font up by.
        const std::string imported = g_fonts.importTTF(fields[0], size, strokeWidth, strokeColor);
        if (!imported.empty())
            name = imported;
    }

    std::string fontName(const BitmapFontPtr& font)
    {
        return font ? font->getName() : std::string();
    }
}

// With constinit the build fails unless the reference can be bound at compile time, so static
// initialisers in other files never see it unbound.
constinit GameConfig& g_gameConfig = s_gameConfig.object;

void GameConfig::init()
{
    const std::string file = g_resources.guessFilePath(SetupFile, "kzml");
    // The try surrounds the whole walk, not single nodes. If a value throws halfway, everything
    // set before it stays, the nodes after it are not read, and the font options below are still
    // applied.
    try {
        const KZMLDocumentPtr doc = KZMLDocument::parse(file);
        // Sections are applied in file order, so when a tag occurs twice the later value wins.
        // Sections with other tags are ignored.
        for (const KZMLNodePtr& section : doc->children()) {
            if (section->tag() == "game")
                loadGameSection(section);
            else if (section->tag() == "font")
                loadFontSection(section);
        }
    } catch (const std::exception& e) {
        g_logger.error("Failed to read config kzml '{}': {}'", file, e.what());
    }

    // An empty option means "not set" and must not wipe the name that came from the file or the
    // default.
    const auto override = [](std::string& name, const std::string& option) {
        if (!option.empty())
            name = option;
    };
    // The options are copied at this moment, so they must hold their values before init() runs.
    // They may be descriptors with '|' too, since loadFonts resolves them later.
    override(m_widgetTextFontName, g_configs.getWidgetFont());
    override(m_staticTextFontName, g_configs.getStaticTextFont());
    override(m_animatedTextFontName, g_configs.getAnimatedTextFont());
    override(m_creatureNameFontName, g_configs.getCreatureTextFont());
    override(m_itemCountFontName, g_configs.getItemCountFont());
}

void GameConfig::terminate()
{
    // Gives up only this object's share of each font; one that is held elsewhere lives on. From
    // here the font getters return null and the name getters "".
    m_creatureNameFont.reset();
    m_animatedTextFont.reset();
    m_staticTextFont.reset();
    m_widgetTextFont.reset();
    m_itemCountFont.reset();
}

void GameConfig::loadGameSection(const KZMLNodePtr& section)
{
    // Simple values are stored directly, while "map", "tile", "creature", "player" and "render"
    // are nested sections with loaders of their own.
    for (const KZMLNodePtr& node : section->children()) {
        const std::string_view tag = node->tag();
        if (tag == "sprite-size")
            m_spriteSize = integer<uint8_t>(node);
        else if (tag == "last-supported-version")
            m_lastSupportedVersion = integer<uint16_t>(node);
        else if (tag == "draw-typing")
            m_drawTyping = node->value<bool>();
        else if (tag == "typing-icon")
            m_typingIcon = node->value<std::string>();
        else if (tag == "map")
            loadMapFloorSettings(node);
        else if (tag == "tile")
            loadTileSection(node);
        else if (tag == "creature")
            loadCreatureSection(node);
        else if (tag == "player")
            loadPlayerSection(node);
        else if (tag == "render")
            loadRenderSection(node);
    }
}

void GameConfig::loadMapFloorSettings(const KZMLNodePtr& section)
{
    for (const KZMLNodePtr& node : section->children()) {
        const std::string_view tag = node->tag();
        if (tag == "viewport") {
            // One node sets both dimensions, so the file cannot change the width and leave the
            // height at its default.
            const Size viewport = node->value<Size>();
            m_mapViewportWidth = viewport.width();
            m_mapViewportHeight = viewport.height();
        } else if (tag == "max-z") {
            m_mapMaxZ = integer<uint8_t>(node);
        } else if (tag == "sea-floor") {
            m_mapSeaFloor = integer<uint8_t>(node);
        } else if (tag == "underground-floor") {
            m_mapUndergroundFloor = integer<uint8_t>(node);
        } else if (tag == "aware-underground-floor-range") {
            m_mapAwareUndergroundFloorRange = integer<uint8_t>(node);
        }
    }
}

void GameConfig::loadTileSection(const KZMLNodePtr& section)
{
    // As in the other loaders, a tag that matches no branch is skipped without a log message; a
    // misspelt one shows only as a value that stays at its default.
    for (const KZMLNodePtr& node : section->children()) {
        const std::string_view tag = node->tag();
        if (tag == "max-elevation")
            m_tileMaxElevation = integer<uint8_t>(node);
        else if (tag == "max-things")
            m_tileMaxThings = integer<uint8_t>(node);
        else if (tag == "transparent-floor-view-range")
            m_tileTransparentFloorViewRange = integer<uint8_t>(node);
    }
}

void GameConfig::loadCreatureSection(const KZMLNodePtr& section)
{
    for (const KZMLNodePtr& node : section->children()) {
        const std::string_view tag = node->tag();
        // The tag ends in "-beta" although the member does not; without that ending it is not
        // recognised.
        if (tag == "draw-information-by-widget-beta")
            m_drawInformationByWidget = node->value<bool>();
        else if (tag == "force-new-walking-formula")
            m_forceNewWalkingFormula = node->value<bool>();
        else if (tag == "adjust-creature-information-based-crop-size")
            m_adjustCreatureInformationBasedCropSize = node->value<bool>();
        else if (tag == "use-crop-size-for-ui-draw")
            m_useCropSizeForUIDraw = node->value<bool>();
        else if (tag == "shield-blink-ticks")
            m_shieldBlinkTicks = integer<uint16_t>(node);
        else if (tag == "volatile-square-duration")
            m_volatileSquareDuration = integer<uint16_t>(node);
        else if (tag == "diagonal-walk-speed")
            m_creatureDiagonalWalkSpeed = node->value<double>();
    }
}

void GameConfig::loadPlayerSection(const KZMLNodePtr& section)
{
    for (const KZMLNodePtr& node : section->children()) {
        // The same tag also occurs in the creature section. The enclosing section alone decides
        // which of the two speeds it sets.
        if (node->tag() == "diagonal-walk-speed")
            m_playerDiagonalWalkSpeed = node->value<double>();
    }
}

void GameConfig::loadRenderSection(const KZMLNodePtr& section)
{
    for (const KZMLNodePtr& node : section->children()) {
        const std::string_view tag = node->tag();
        // These fields are 16 bits wide, so 65535 is the largest value that survives: 70000 would
        // be stored as 4464.
        if (tag == "invisible-ticks-per-frame")
            m_invisibleTicksPerFrame = integer<uint16_t>(node);
        else if (tag == "item-ticks-per-frame")
            m_itemTicksPerFrame = integer<uint16_t>(node);
        else if (tag == "effect-ticks-per-frame")
            m_effectTicksPerFrame = integer<uint16_t>(node);
        else if (tag == "missile-ticks-per-frame")
            m_missileTicksPerFrame = integer<uint16_t>(node);
        else if (tag == "animated-text-duration")
            m_animatedTextDuration = integer<uint16_t>(node);
        else if (tag == "static-duration-per-character")
            m_staticDurationPerCharacter = integer<uint16_t>(node);
        else if (tag == "min-static-text-duration")
            m_minStaticTextDuration = integer<uint16_t>(node);
    }
}

void GameConfig::loadFontSection(const KZMLNodePtr& section)
{
    for (const KZMLNodePtr& node : section->children()) {
        const std::string_view tag = node->tag();
        // Only the text is stored here. No font is looked up until loadFonts, so reading this
        // section does not touch the font manager.
        if (tag == "widget")
            m_widgetTextFontName = node->value<std::string>();
        else if (tag == "static-text")
            m_staticTextFontName = node->value<std::string>();
        else if (tag == "animated-text")
            m_animatedTextFontName = node->value<std::string>();
        else if (tag == "creature-text")
            m_creatureNameFontName = node->value<std::string>();
        else if (tag == "item-count")
            m_itemCountFontName = node->value<std::string>();
    }
}

void GameConfig::loadFonts()
{
    // Goes over pointers so that the members themselves are rewritten. All descriptors must be
    // replaced before the lookups below, which would otherwise search for the raw "file|size"
    // text.
    for (std::string* name : {&m_creatureNameFontName, &m_animatedTextFontName, &m_staticTextFontName,
                              &m_widgetTextFontName, &m_itemCountFontName})
        importDescribedFont(*name);
    m_creatureNameFont = g_fonts.getFont(m_creatureNameFontName);
    m_animatedTextFont = g_fonts.getFont(m_animatedTextFontName);
    m_staticTextFont = g_fonts.getFont(m_staticTextFontName);
    m_widgetTextFont = g_fonts.getFont(m_widgetTextFontName);
    m_itemCountFont = g_fonts.getFont(m_itemCountFontName);
    // Without a widget font the manager keeps whatever default it already has, instead of being
    // handed null.
    if (m_widgetTextFont)
        g_fonts.setDefaultWidgetFont(m_widgetTextFont);
}

std::string GameConfig::getCreatureNameFontName() const
{
    // Asks the font object rather than returning the configured name, so the answer follows the
    // font actually held.
    return fontName(m_creatureNameFont);
}

std::string GameConfig::getAnimatedTextFontName() const
{
    return fontName(m_animatedTextFont);
}

std::string GameConfig::getStaticTextFontName() const
{
    return fontName(m_staticTextFont);
}

std::string GameConfig::getWidgetTextFontName() const
{
    return fontName(m_widgetTextFont);
}
