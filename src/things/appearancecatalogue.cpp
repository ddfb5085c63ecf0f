// Loading an asset folder's appearance catalogue: its identifier, its
// sprite sheets and the thing types of its four categories.

#include <algorithm>

#include "core/logger.h"
#include "features/gamefeatures.h"
#include "resources/resourcemanager.h"
#include "stdext/exception.h"
#include "things/appearancecataloguelist.h"
#include "things/appearances.pb.h"
#include "things/spriteappearances.h"
#include "things/thingtypemanager.h"

namespace appearances = korvalin::protobuf::appearances;

namespace {

// Client ids are 16 bits: a category never has more places.
constexpr uint32_t MaxClientId = 0xFFFF;

appearances::Appearances parseAppearances(const std::string& file, const char* failure)
{
    // Parsed from the bytes at once: a stream would copy them again in blocks.
    const std::string bytes = g_resources.readFileContents(file);
    appearances::Appearances catalogue;
    if (!catalogue.ParseFromString(bytes))
        throw stdext::exception(std::string_view(failure));
    return catalogue;
}

} // namespace

// Either lays flags over the existing item types or loads the whole catalogue, depending on the
// legacy feature. Failures in that step are logged and become false; the asset hash deals with its
// own failure beforehand, so a missing hash does not stop the load.
bool ThingTypeManager::loadAppearances(const std::string& path)
{
    loadAssetHash(path);
    try {
        if (g_gameFeatures.getFeature(GameFeatures::FeatureLegacyAssets))
            loadAppearanceFlags(path);
        else
            loadAppearanceCatalogue(path);
    } catch (const std::exception& e) {
        g_logger.error("Failed to load '{}' (Appearances): {}", path, e.what());
        return false;
    }
    return true;
}

void ThingTypeManager::loadAssetHash(const std::string& path)
{
    try {
        m_assetHash = g_resources.readFileContents(g_resources.resolvePath(ResourceManager::guessFilePath(path + "assets", "json.sha256")));
    } catch (const std::exception& e) {
        // Any earlier hash is replaced, so a failed read does not leave the previous folder's
        // identifier.
        m_assetHash = "appearancesHash";
        g_logger.warning("Cannot load asset hash identifier from assets.json.sha256: {}", e.what());
    }
}

void ThingTypeManager::loadAppearanceFlags(const std::string& path)
{
    const appearances::Appearances file =
        parseAppearances(g_resources.resolvePath(ResourceManager::guessFilePath(path, "dat")), "Couldn't parse appearances.dat.");
    // Only the objects are read; outfits, effects and missiles in the file are left alone.
    for (const appearances::Appearance& object : file.object()) {
        ThingType* type = lookupThingType(static_cast<uint16_t>(object.id()), ThingCategoryItem);
        // A place the legacy file left empty holds the shared null type,
        // which stays as it is.
        if (type && type != m_nullThingType.get())
            type->applyAppearanceFlags(object.flags());
    }
}

void ThingTypeManager::loadAppearanceCatalogue(const std::string& path)
{
    // Sheets of an earlier load go first, then every sheet is registered before the types are
    // read, since unserializeAppearance looks up a sheet to get the type's size.
    g_spriteAppearances.clear();
    std::string catalogueFile;
    int64_t lastSpriteId = 0;
    forEachCatalogueEntry(path, [&](const CatalogueEntry& entry) {
        const std::string type = entry.getType();
        if (type == "appearances") {
            // The file name may stand anywhere in the list, so parsing waits until the walk is
            // over; the last such entry wins.
            catalogueFile = entry.getString("file");
        } else if (type == "sprite") {
            const int32_t lastId = entry.getInt("lastspriteid");
            std::string file = entry.getString("file");
            const int32_t layout = entry.getInt("spritetype");
            const int32_t firstId = entry.getInt("firstspriteid");
            const auto sheet = std::make_shared<SpriteSheet>(firstId, lastId, layout, std::move(file));
            // The last id the sheet has room for, in 64 bits so the sum cannot overflow: first id
            // 100 with 144 sprites gives 243, and a listed 250 is cut to 243.
            const int64_t capacity = int64_t{firstId} + sheet->getSpritesPerSheet() - 1;
            if (capacity < lastId) {
                g_logger.debug("Sprite sheet '{}' lastspriteid {} exceeds capacity {}, clamping to {}", sheet->file, lastId, capacity,
                               capacity);
                sheet->lastId = static_cast<int>(capacity);
            }
            g_spriteAppearances.addSpriteSheet(sheet);
            lastSpriteId = std::max<int64_t>(lastSpriteId, sheet->lastId);
        }
    });
    // Ids start at 0, so a highest id of 243 makes a count of 244; without sheets the count is 1.
    g_spriteAppearances.setSpritesCount(static_cast<uint32_t>(lastSpriteId + 1));
    g_spriteAppearances.setPath(path);

    const appearances::Appearances catalogue =
        parseAppearances(g_resources.resolvePath(path + catalogueFile), "Couldn't parse appearances lib.");
    const auto load = [&](const auto& entries, ThingCategory category) {
        uint32_t maxId = 0;
        for (const appearances::Appearance& entry : entries)
            maxId = std::max(maxId, entry.id());
        std::vector<ThingTypePtr>& list = m_thingTypes[category];
        // Places no entry fills share the null type: ids 100 and 103 make 104 places, of which two
        // get a type of their own. An empty category still gets place 0.
        list.assign(size_t{std::min(maxId, MaxClientId)} + 1, m_nullThingType);
        for (const appearances::Appearance& entry : entries) {
            // The id keeps its low 16 bits. An id above 65535 has already stretched the list to
            // 65536 places, so the index stays in range; of entries with the same id the last
            // stays.
            const auto id = static_cast<uint16_t>(entry.id());
            const ThingTypePtr type = ThingType::create();
            type->unserializeAppearance(id, category, entry);
            list[id] = type;
        }
    };
    load(catalogue.object(), ThingCategoryItem);
    load(catalogue.outfit(), ThingCategoryCreature);
    load(catalogue.effect(), ThingCategoryEffect);
    load(catalogue.missile(), ThingCategoryMissile);
    // Set last, so an exception on the way leaves it as it was.
    m_datLoaded = true;
}
