#include <gtest/gtest.h>

#include <filesystem>

#include "clientprocess.h"
#include "common/privatedisplay.h"
#include "samplework.h"

// The sample work directory's synthetic thing types and sprites as the real
// client loads them (data/sample_things/ and the appearance catalogue's
// folder data/data/things/1340/, written by the build).

TEST(SampleThings, TheClientLoadsTheSyntheticSetAndSaysWhatItHolds)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(std::filesystem::exists(SampleData / "sample_things" / "things.dat")) << "written by the build";
    ASSERT_TRUE(std::filesystem::exists(SampleData / "data" / "things" / "1340" / "catalog-content.json")) << "written by the build";
    SampleWork sample("korvalin-things");
    ClientProcess client(sample.path(), {}, sample.environment());
    EXPECT_TRUE(client.waitForOutput("sample_things: catalogue 1340: 5 items, 1 creatures, 1 effects, 1 missiles, 3 races\n"))
        << client.output();
    EXPECT_TRUE(client.waitForOutput("sample_things: 4 items, 1 creatures, 1 effects, 1 missiles, 9 sprites\n"))
        << client.output();
    expectCleanEnd(client);
}
