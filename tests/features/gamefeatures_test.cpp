/*
 * Drives the global g_gameFeatures through its setters and checks the rules between them: which
 * versions are accepted, when a version change drops the features, and how the protocol version
 * and single features alter its answers. Refused calls throw, so the tests run them through a
 * helper that turns the exception into its text. The last test opens a Lua state to see the
 * version changes arrive in script handlers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"

namespace {

// Each test starts offline at version 0 with no feature on and no custom OS.
class GameFeaturesTest : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        g_gameFeatures.setClientVersion(0);
        g_gameFeatures.setProtocolVersion(0);
        g_gameFeatures.setCustomOs(0);
    }

    // The refusal's text, or nothing when the call went through.
    template<typename Call>
    static std::optional<std::string> refusal(Call call)
    {
        // An empty optional means the call was accepted, which keeps it apart from a refusal with
        // an empty text. Anything thrown that is not a std::exception passes through and fails the
        // test.
        try {
            call();
        } catch (const std::exception& e) {
            return e.what();
        }
        return std::nullopt;
    }
};

// One version given to both setters. The client refusal also decides what is expected of the
// protocol setter, whose message is built from the number.
struct VersionCase
{
    const char* name;
    uint16_t version;
    const char* clientRefusal; // nullptr: accepted
};

// Both sides of each limit, 739 and 740, then 1511 and 1512. Zero is accepted although it lies
// below the first supported version.
const VersionCase VersionCases[] = {
    {"Zero", 0, nullptr},
    {"BelowFirst", 739, "Client version 739 not supported"},
    {"First", 740, nullptr},
    {"LastSupported", 1511, nullptr},
    {"AboveLastSupported", 1512, "Client version 1512 not supported"},
};

TEST_F(GameFeaturesTest, VersionsAreCheckedAgainstTheSupportedRange)
{
    // The table has 1511 written into it, so a different limit in g_gameConfig stops the test here
    // instead of failing case by case.
    ASSERT_EQ(g_gameConfig.getLastSupportedVersion(), 1511);
    for (const VersionCase& c : VersionCases) {
        SCOPED_TRACE(c.name);
        // A known accepted version that is not in the table: after 739 is refused the getter must
        // still give 1000, which shows that a refusal stores nothing.
        g_gameFeatures.setClientVersion(1000);
        const auto clientRefusal = refusal([&] { g_gameFeatures.setClientVersion(c.version); });
        if (c.clientRefusal) {
            EXPECT_EQ(clientRefusal, std::string(c.clientRefusal));
            EXPECT_EQ(g_gameFeatures.getClientVersion(), 1000);
        } else {
            EXPECT_EQ(clientRefusal, std::nullopt);
            EXPECT_EQ(g_gameFeatures.getClientVersion(), c.version);
        }

        const auto protocolRefusal = refusal([&] { g_gameFeatures.setProtocolVersion(c.version); });
        if (c.clientRefusal)
            EXPECT_EQ(protocolRefusal, "Protocol version " + std::to_string(c.version) + " not supported");
        else
            EXPECT_EQ(g_gameFeatures.getProtocolVersion(), c.version);
    }
}

TEST_F(GameFeaturesTest, OnlyANewClientVersionClearsTheFeatures)
{
    g_gameFeatures.setClientVersion(1100);
    g_gameFeatures.enableFeature(5);
    g_gameFeatures.setFeature(130, true);

    g_gameFeatures.setClientVersion(1100);
    EXPECT_TRUE(g_gameFeatures.getFeature(5)) << "the same version again changes nothing";
    g_gameFeatures.setProtocolVersion(1200);
    EXPECT_TRUE(g_gameFeatures.getFeature(5)) << "a protocol version keeps the features";
    EXPECT_TRUE(g_gameFeatures.getFeature(130));
    // An optional is true when it holds a text, so this checks that 739 was refused, whatever the
    // message.
    EXPECT_TRUE(refusal([] { g_gameFeatures.setClientVersion(739); }));
    EXPECT_TRUE(g_gameFeatures.getFeature(5)) << "a refused version changes nothing";

    // The protocol version is already 1200 and left both features on; the same number as client
    // version clears them.
    g_gameFeatures.setClientVersion(1200);
    EXPECT_FALSE(g_gameFeatures.getFeature(5));
    EXPECT_FALSE(g_gameFeatures.getFeature(130));
    g_gameFeatures.enableFeature(7);
    g_gameFeatures.setClientVersion(0);
    EXPECT_FALSE(g_gameFeatures.getFeature(7)) << "version 0 clears them too";

    g_gameFeatures.enableFeature(9);
    g_gameFeatures.disableFeature(9);
    EXPECT_FALSE(g_gameFeatures.getFeature(9));
}

TEST_F(GameFeaturesTest, AFeatureOutsideTheSetIsAnError)
{
    // 130 is the last valid position and 131 the first one outside, so the set has 131 positions.
    EXPECT_EQ(refusal([] { (void)g_gameFeatures.getFeature(130); }), std::nullopt);
    EXPECT_EQ(refusal([] { (void)g_gameFeatures.getFeature(131); }), "invalid bitset position");
    EXPECT_EQ(refusal([] { g_gameFeatures.enableFeature(131); }), "invalid bitset position");
    EXPECT_EQ(refusal([] { g_gameFeatures.setFeature(-1, true); }), "invalid bitset position");
}

TEST_F(GameFeaturesTest, TheOsIsLinuxUnlessACustomOneIsSet)
{
    EXPECT_EQ(g_gameFeatures.getOs(), 10);
    g_gameFeatures.setCustomOs(11);
    EXPECT_EQ(g_gameFeatures.getOs(), 11);
    // Zero stands for no custom OS: the getter goes back to 10 and does not return the 0.
    g_gameFeatures.setCustomOs(0);
    EXPECT_EQ(g_gameFeatures.getOs(), 10);
}

TEST_F(GameFeaturesTest, ProtobufAssetsFromProtocol1281WithoutFeature100)
{
    // The client version stays 0 throughout, so the protocol version alone switches this on at
    // 1281, and feature 100 then switches it off again.
    g_gameFeatures.setProtocolVersion(1280);
    EXPECT_FALSE(g_gameFeatures.isUsingProtobuf());
    g_gameFeatures.setProtocolVersion(1281);
    EXPECT_TRUE(g_gameFeatures.isUsingProtobuf());
    g_gameFeatures.enableFeature(100);
    EXPECT_FALSE(g_gameFeatures.isUsingProtobuf());
}

TEST_F(GameFeaturesTest, CreatureNamesTakeCapitalInitialsWithFeature22)
{
    EXPECT_EQ(g_gameFeatures.formatCreatureName("old rat"), "old rat");
    g_gameFeatures.enableFeature(22);
    EXPECT_EQ(g_gameFeatures.formatCreatureName("old rat"), "Old Rat");
    // The double space is kept, the b after a digit is not an initial, and the two bytes of the
    // accented letter stay as they are, as does the t behind them.
    EXPECT_EQ(g_gameFeatures.formatCreatureName("a  9b \xc3\xa9t"), "A  9b \xc3\xa9t");
}

TEST_F(GameFeaturesTest, VersionChangesReachLua)
{
    g_lua.init();
    // The handlers must exist before the setters run. They copy their argument into Lua globals,
    // which are read back afterwards.
    g_lua.runBuffer("g_game = { onClientVersionChange = function(v) client = v end,"
                    " onProtocolVersionChange = function(v) protocol = v end }",
                    "=test");
    g_gameFeatures.setClientVersion(1100);
    g_gameFeatures.setProtocolVersion(1098);
    g_lua.evaluateExpression("client");
    EXPECT_EQ(g_lua.popValue<int>(), 1100);
    g_lua.evaluateExpression("protocol");
    EXPECT_EQ(g_lua.popValue<int>(), 1098);
    g_lua.closeLuaState();
}

} // namespace
