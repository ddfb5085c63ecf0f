#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/assetgen.h"
#include "common/files.h"
#include "common/tempdir.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "resources/resourcemanager.h"
#include "things/thingtypemanager.h"
#include "view/mapview.h"
#include "world/item.h"
#include "world/map.h"
#include "world/minimap.h"
#include "world/tile.h"

namespace mapviewfixture {

inline constexpr uint16_t Ground = 100;
inline constexpr uint16_t Corpse = 101; // lying corpse of 2 x 2 tiles

inline assetgen::DatType datType(std::vector<std::pair<uint8_t, std::string>> attributes, uint8_t size = 1)
{
    assetgen::DatType result;
    result.attributes = std::move(attributes);
    result.groups.front().width = size;
    result.groups.front().height = size;
    result.groups.front().sprites.assign(size_t(size) * size, 0);
    return result;
}

// The types of the light tests: 100 a plain ground, 101 a full ground
// (a roof: blocks light), 102 a lamp (light 3 of white).
inline constexpr uint16_t Plain = 100;
inline constexpr uint16_t Roof = 101;
inline constexpr uint16_t Lamp = 102;

inline void writeLightTypes(const std::string& file)
{
    const auto u16 = [](uint16_t v) { return assetgen::Bytes().u16(v).data(); };
    assetgen::DatFile dat;
    dat.items = {datType({{0, u16(100)}}), datType({{0, u16(100)}, {31, {}}}), datType({{22, u16(3) + u16(215)}})};
    ::writeFile(file, assetgen::writeDat(dat, assetgen::DatLayout{}));
}

} // namespace mapviewfixture

// The map with grounds and corpses to lay, and a view on it; `Base` is a
// plain test or one with the test window.
template<typename Base>
class MapViewFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped())
            return;
        g_resources.init("view_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        g_gameFeatures.setClientVersion(0);
        g_gameFeatures.setClientVersion(1098);
        g_gameFeatures.enableFeature(18);
        g_things.init();
        assetgen::DatFile file;
        file.items = {mapviewfixture::datType({{0, assetgen::Bytes().u16(100).data()}}), mapviewfixture::datType({{27, {}}}, 2)};
        ::writeFile(m_dir.file("view.dat"), assetgen::writeDat(file, assetgen::DatLayout{}));
        ASSERT_TRUE(g_things.loadDat("view.dat"));
        g_minimap.init();
        g_map.init();
        // After the map: a new view takes the aware range as it is.
        m_view = std::make_shared<MapView>();
    }
    void TearDown() override
    {
        if (this->IsSkipped())
            return;
        g_map.clean();
        g_map.setCentralPosition(Position());
        g_minimap.terminate();
        g_things.terminate();
        g_gameFeatures.setClientVersion(0);
        g_resources.terminate();
    }
    // Reads a setup file whose map section holds `mapKeys`.
    void loadSetup(const std::string& mapKeys)
    {
        std::filesystem::create_directories(m_dir.path() / "data");
        ::writeFile(m_dir.file("data/setup.kzml"), "game\n  map\n" + mapKeys);
        g_gameConfig.init();
    }
    static void lay(uint16_t id, const Position& position) { g_map.addThing(Item::create(id), position); }
    // Grounds on a square of cells around the centre on each floor given.
    static void layGrounds(const Position& centre, int half, std::initializer_list<uint8_t> floors)
    {
        for (const uint8_t z : floors) {
            for (int x = -half; x <= half; ++x) {
                for (int y = -half; y <= half; ++y)
                    lay(mapviewfixture::Ground, Position(centre.x + x, centre.y + y, z));
            }
        }
    }
    static std::vector<Position> positionsOf(const std::vector<TilePtr>& tiles)
    {
        std::vector<Position> result;
        for (const auto& tile : tiles)
            result.push_back(tile->getPosition());
        return result;
    }

    TempDir m_dir;
    MapViewPtr m_view;
};

using MapViewTilesTest = MapViewFixture<::testing::Test>;
