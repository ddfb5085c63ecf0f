/*
 * Loads monster and boss races from the static data file named in an asset folder's catalogue, and
 * answers lookups by scanning the list from the front. A load fills a separate list and moves it
 * into place only after reading and parsing have succeeded, which is why a failure leaves the
 * earlier races usable. References handed out by getRaceData may point into that list, so they
 * must not be kept across a load.
 */
#include "world/racecatalogue.h"

#include <sstream>

#include "core/global.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"
#include "stdext/exception.h"
#include "things/appearancecataloguelist.h"
#include "things/staticdata.pb.h"

namespace staticdata = korvalin::protobuf::staticdata;

namespace {

Global<RaceCatalogue> s_races;

void addRaces(std::vector<RaceData>& races, const google::protobuf::RepeatedPtrField<staticdata::Creature>& creatures, bool boss)
{
    for (const staticdata::Creature& creature : creatures) {
        // This reference holds only until the next emplace_back, which may move the elements.
        RaceData& race = races.emplace_back();
        race.raceId = creature.raceid();
        race.name = creature.name();
        race.boss = boss;
        const staticdata::Outfit& look = creature.outfit();
        if (look.lookitem() != 0) {
            // An item look: the creature look stays the default one.
            race.outfit.setItemLookType(static_cast<uint16_t>(look.lookitem()));
            continue;
        }
        race.outfit.setLookType(static_cast<uint16_t>(look.looktype()));
        race.outfit.setAddons(static_cast<uint8_t>(look.lookaddons()));
        // Without colours in the message the outfit keeps its default ones.
        if (look.has_colors()) {
            race.outfit.setHead(static_cast<uint8_t>(look.colors().head()));
            race.outfit.setBody(static_cast<uint8_t>(look.colors().body()));
            race.outfit.setLegs(static_cast<uint8_t>(look.colors().legs()));
            race.outfit.setFeet(static_cast<uint8_t>(look.colors().feet()));
        }
    }
}

} // namespace

RaceCatalogue& g_races = s_races.object;

bool RaceCatalogue::loadStaticData(const std::string& path)
{
    try {
        std::string fileName;
        // When several entries have this type, the last one wins.
        forEachCatalogueEntry(path, [&](const CatalogueEntry& entry) {
            if (entry.getType() == "staticdata")
                fileName = entry.getString("file");
        });
        std::stringstream stream;
        // The file name is appended directly, so the path must end with its separator.
        g_resources.readFileStream(g_resources.resolvePath(path + fileName), stream);
        staticdata::Staticdata data;
        // A parse failure is thrown to share the logging and the false result of the other errors
        // below.
        if (!data.ParseFromIstream(&stream))
            throw stdext::exception("Couldn't parse staticdata lib.");

        std::vector<RaceData> races;
        races.reserve(static_cast<size_t>(data.monsters_size()) + static_cast<size_t>(data.bosses_size()));
        addRaces(races, data.monsters(), false);
        addRaces(races, data.bosses(), true);
        m_races = std::move(races);
    } catch (const std::exception& e) {
        g_logger.error("Failed to load '{}' (StaticData): {}", path, e.what());
        return false;
    }
    return true;
}

const RaceData& RaceCatalogue::getRaceData(uint32_t raceId) const
{
    // Static, so that the reference returned for an unknown id outlives the call.
    static const RaceData none;
    // Monsters come before bosses, so an id used by both finds the monster.
    for (const RaceData& race : m_races) {
        if (race.raceId == raceId)
            return race;
    }
    return none;
}

std::vector<RaceData> RaceCatalogue::getRacesByName(const std::string& text) const
{
    std::vector<RaceData> found;
    for (const RaceData& race : m_races) {
        // The search is case-sensitive: "rat" does not find "Rat".
        if (race.name.find(text) != std::string::npos)
            found.push_back(race);
    }
    return found;
}
