#pragma once

// Writes asset folders of the appearance catalogue of our own making: the
// catalogue list, the asset hash, appearance and static-data files (through
// the generated classes), flags-only files and sprite sheets of chosen
// layouts, and a small synthetic folder of client version 1340.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/assetgen.h"
#include "things/appearances.pb.h"
#include "things/staticdata.pb.h"

namespace assetgen {

namespace appearances = korvalin::protobuf::appearances;
namespace staticdata = korvalin::protobuf::staticdata;

// One frame group of an appearance; durations give one phase each (none:
// a single phase without animation).
struct AppearanceGroup
{
    int fixedFrameGroup{appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL};
    uint32_t patternX{1};
    uint32_t patternY{1};
    uint32_t patternZ{1};
    uint32_t layers{1};
    std::vector<uint32_t> sprites;
    std::vector<std::pair<uint32_t, uint32_t>> durations;
};
appearances::Appearance* addAppearance(google::protobuf::RepeatedPtrField<appearances::Appearance>* list, uint32_t id,
                                       const std::vector<AppearanceGroup>& groups);

// One "sprite" entry of the catalogue list.
struct CatalogueSheet
{
    std::string file;
    int layout{0};
    int firstId{1};
    int lastId{1};
};
// The catalogue list: the sheets, then the "appearances" entry, then the
// "staticdata" entry when a file is given.
std::string catalogueList(const std::vector<CatalogueSheet>& sheets, const std::string& appearancesFile,
                          const std::string& staticDataFile = {});

// A blank sheet whose first cells in the layout hold the colours given
// (RGBA), one solid sprite each.
Pixels layoutSheet(int layout, const std::vector<std::array<uint8_t, 4>>& colours);

staticdata::Creature* addRace(google::protobuf::RepeatedPtrField<staticdata::Creature>* list, uint32_t raceId,
                              const std::string& name, int32_t lookType, int32_t lookItem = 0);

// A catalogue of `objects` items of 2 x 2 patterns, two phases and flags,
// for measuring the loader.
appearances::Appearances largeCatalogue(int objects);

// The synthetic asset folder of a protobuf client version.
struct CatalogueSet
{
    static constexpr uint16_t Version = 1340;
    static constexpr uint16_t Ground = 100;    // green, speed 150
    static constexpr uint16_t Wall = 101;      // grey, not walkable, on bottom, lit, displaced by (8, 8)
    static constexpr uint16_t Item = 102;      // red, pickupable, stackable
    static constexpr uint16_t TallItem = 103;  // blue, one 32 x 64 sprite of the second sheet
    static constexpr uint16_t GoldCoin = 3031; // yellow, stackable, on the market
    static constexpr uint16_t Outfit = 1;      // two layers, four directions, idle and two moving phases
    static constexpr uint16_t Effect = 1;      // yellow then orange, two phases of 100 ms
    static constexpr uint16_t Missile = 1;     // white, 3 x 3 patterns
    // Races: monsters 1 "Rat" (outfit 1), 2 "Coin Golem" (the gold coin's
    // look), then the boss 3 "Rat King".
    static constexpr int RaceCount = 3;
    static constexpr const char* AssetHash = "synthetic-1340";
};
// Writes "catalog-content.json", "assets.json.sha256", "appearances.pb",
// "staticdata.pb", two sheets and the flags-only "appearances.dat" (which
// makes the legacy set's wall stackable) into `folder`; returns the files.
std::vector<std::string> writeCatalogueSet(const std::string& folder);

} // namespace assetgen
