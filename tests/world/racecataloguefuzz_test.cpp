// Mutation fuzzing of the static data: a catalogue loads or is refused,
// never crashes or hangs, and a refused one keeps the races there were.
// KVN_FUZZ_SECONDS sets the time.

#include <gtest/gtest.h>

#include "common/assetgencatalogue.h"
#include "common/files.h"
#include "common/fuzzing.h"
#include "common/logcapture.h"
#include "common/tempdir.h"
#include "resources/resourcemanager.h"
#include "world/racecatalogue.h"

TEST(RaceCatalogueFuzzTest, StaticDataLoadsOrIsRefused)
{
    TempDir dir;
    g_resources.init("world_tests");
    ASSERT_TRUE(g_resources.addSearchPath(dir.path().string()));
    assetgen::writeCatalogueSet(dir.path().string());
    const std::vector<std::string> seeds{readFile(dir.file("staticdata.pb"))};
    const std::vector<std::string> tokens{std::string("\0", 1), std::string("\xff\xff\xff\xff\x0f", 5), "\x0a", "\x22", "\x1a\x02"};
    fuzzing::Mutator mutator(fuzzing::seed(), tokens);
    LogCapture quiet;
    const auto outcome = fuzzing::run(seeds, mutator, [&](const std::string& input) {
        const std::vector<RaceData> before = g_races.getRaces();
        writeFile(dir.file("staticdata.pb"), input);
        const bool loaded = g_races.loadStaticData("/");
        if (!loaded) {
            EXPECT_EQ(g_races.getRaces().size(), before.size());
        }
        for (const RaceData& race : g_races.getRacesByName(""))
            EXPECT_EQ(g_races.getRaceData(race.raceId).raceId, race.raceId);
        return loaded;
    });
    EXPECT_GT(outcome.runs, 0u);
    // The next test starts from no races.
    writeFile(dir.file("staticdata.pb"), "");
    EXPECT_TRUE(g_races.loadStaticData("/"));
    g_resources.terminate();
}
