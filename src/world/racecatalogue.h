#pragma once

#include <string>
#include <vector>

#include "world/racedata.h"

// The monster and boss races of an asset folder's static data, in load
// order (monsters, then bosses); Lua reaches them through g_things.
class RaceCatalogue
{
public:
    // Reads the "staticdata" file that "<path>catalog-content.json" names;
    // on failure logs, gives false and keeps the races it had.
    bool loadStaticData(const std::string& path);

    // The first race of the id, or an empty one (id 0, no name); valid
    // until the next successful load.
    const RaceData& getRaceData(uint32_t raceId) const;
    // Copies of the races whose name holds the text (bytes as they are; the
    // empty text matches every race).
    std::vector<RaceData> getRacesByName(const std::string& text) const;
    const std::vector<RaceData>& getRaces() const { return m_races; }

private:
    std::vector<RaceData> m_races;
};

extern RaceCatalogue& g_races;
