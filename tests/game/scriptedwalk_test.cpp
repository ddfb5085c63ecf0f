// A scripted session that confirms the player's steps, played to the real
// client protocol on loopback: steps shown ahead of the server are
// confirmed or refused, the map takes the new rows and columns of the
// script's field, an auto walk is walked step by step, and the script's
// own receives get the client's other messages.
#include <fmt/format.h>

#include <mutex>

#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "wiretest.h"
#include "world/localplayer.h"
#include "world/map.h"

namespace {

using namespace wiretypes;

constexpr uint32_t PlayerId = 7;
// At speed 1500 a step on the ground of speed 150 takes 100 ms.
constexpr uint16_t FastSpeed = 1500;

class ScriptedWalkTest : public WireTest
{
protected:
    // The area round (100, 100, 7) as ground with the player in its
    // middle; the floors above empty.
    static std::string mapDescription()
    {
        std::string area = "64 " + pos(100, 100, 7) + " ";
        for (int nx = 0; nx < 18; ++nx) {
            for (int ny = 0; ny < 14; ++ny) {
                area += u16(Ground);
                if (nx == 8 && ny == 6)
                    area += " 61 00 " + u32(0) + " " + u32(PlayerId) + " 00 " + str("Bob") +
                            " 64 02 01 01 02 03 04 00 d7 " + u16(FastSpeed) + " 00 00 01";
                area += " 00 ff ";
            }
        }
        for (int left = 7 * 18 * 14; left > 0; left -= 256)
            area += fmt::format("{:02x} ff ", std::min(left, 256) - 1);
        return area;
    }

    // Plays the script to the client and logs in; the script's record is
    // kept once the session ends.
    void play(const std::string& text)
    {
        g_game.enableFeature(GameFeatures::FeatureAccountNames);
        const GameTestScript script = GameTestScript::parse(text);
        m_server = std::make_unique<GameTestServer>(script.format(), [this, script](GameTestConnection& peer) {
            GameTestRecord record = playGameScript(peer, script);
            std::lock_guard lock(m_mutex);
            m_record = std::move(record);
        });
        login(*m_server);
        ASSERT_TRUE(pollUntil([] {
            const LocalPlayerPtr& player = g_game.getLocalPlayer();
            return g_game.canPerformGameAction() && player && player->getPosition() == Position(100, 100, 7);
        })) << events();
        m_player = g_game.getLocalPlayer();
    }

    void TearDown() override
    {
        if (m_player)
            m_player->stopWalk();
        m_player.reset();
        WireTest::TearDown();
    }

    // Waits until the last step has ended, then shows one step and sends it.
    void predictStep(Kvn::Direction direction)
    {
        ASSERT_TRUE(pollUntil([this] { return m_player->canWalk(); }));
        m_player->preWalk(direction);
        ASSERT_TRUE(g_game.walk(direction));
    }

    bool settlesAt(const Position& position)
    {
        return pollUntil([&] {
            return !m_player->isPreWalking() && m_player->getPosition() == position &&
                   m_player->getLastPredictedPosition() == position && g_map.getCentralPosition() == position;
        });
    }

    // The script's last message sets the world light (the light before
    // it is a former test's).
    static bool sawLight(int intensity)
    {
        return events().find(fmt::format("onWorldLightChange {}/215 ", intensity)) != std::string::npos;
    }

    std::optional<GameTestRecord> record()
    {
        std::lock_guard lock(m_mutex);
        return m_record;
    }

    LocalPlayerPtr m_player;
    std::mutex m_mutex;
    std::optional<GameTestRecord> m_record;
};

// The field: ground from (90, 92) to (110, 108), a wall at (100, 99), an
// item on the ground at (110, 100) and a ground a floor up at (111, 100).
const std::string FieldLines = R"(
tiles 90 92 110 108 7 64 00
walls 100 99 100 99 7 64 00 67 00
tiles 110 100 110 100 7 64 00 67 00
tiles 111 100 111 100 6 64 00
)";

TEST_F(ScriptedWalkTest, StepsAreConfirmedOrRefusedAndTheMapTakesTheFieldsNewRowsAndColumns)
{
    play("version 1098\nno-rsa\nlogin\nsend 0a 07 00 00 00 32 00 01 00 00\nsend 0f\nsend " + mapDescription() + "\n" +
         FieldLines +
         "confirm-steps 7 100 100 7 100\n"
         "receive      # the fight modes\n"
         "receive      # the ping answer after the walk\n"
         "send 82 28 d7\n"
         "expect-close\n");

    // East: the column x = 110 comes, the item on it and the tile a floor
    // up one further east; what the area still covers stays.
    predictStep(Kvn::East);
    ASSERT_TRUE(settlesAt(Position(101, 100, 7))) << events();
    EXPECT_EQ(g_map.getCentralPosition(), Position(101, 100, 7));
    EXPECT_EQ(tileThings(Position(110, 100, 7)), "100 103");
    EXPECT_EQ(tileThings(Position(110, 93, 7)), "none") << "above the area";
    for (const int y : {94, 99, 107})
        EXPECT_EQ(tileThings(Position(110, y, 7)), "100") << y;
    EXPECT_EQ(tileThings(Position(111, 100, 6)), "100");
    EXPECT_EQ(tileThings(Position(93, 100, 7)), "100") << "the area's west column";
    EXPECT_EQ(tileThings(Position(101, 100, 7)), fmt::format("100 c{}", PlayerId));

    // North-west runs into the wall: the server refuses, the shown step
    // is undone and the player faces where it tried to go.
    predictStep(Kvn::NorthWest);
    ASSERT_TRUE(settlesAt(Position(101, 100, 7))) << events();
    EXPECT_EQ(m_player->getDirection(), Kvn::NorthWest);

    // South-east: the row y = 108, then the column x = 111 (off the field).
    predictStep(Kvn::SouthEast);
    ASSERT_TRUE(settlesAt(Position(102, 101, 7))) << events();
    EXPECT_EQ(g_map.getCentralPosition(), Position(102, 101, 7));
    for (const int x : {94, 105, 110})
        EXPECT_EQ(tileThings(Position(x, 108, 7)), "100") << x;
    EXPECT_EQ(tileThings(Position(111, 101, 7)), "none") << "off the field";

    // An auto walk of two steps east, walked by the server alone.
    ASSERT_TRUE(pollUntil([this] { return m_player->canWalk(); }));
    g_game.autoWalk({Kvn::East, Kvn::East}, Position(102, 101, 7));
    ASSERT_TRUE(settlesAt(Position(104, 101, 7))) << events();
    EXPECT_EQ(g_map.getCentralPosition(), Position(104, 101, 7));

    // The script's second receive gets the ping answer, not a step.
    g_game.getProtocolGame()->sendPingBack();
    ASSERT_TRUE(pollUntil([] { return sawLight(40); })) << events();
    g_game.processDisconnect();
    ASSERT_TRUE(pollUntil([this] { return record().has_value(); }));
    const GameTestRecord played = *record();
    EXPECT_TRUE(played.completed);
    ASSERT_EQ(played.received.size(), 2u);
    EXPECT_EQ(gameHex(played.received[1]), "1e");
    const std::vector<std::string> steps{"east to 101,100,7", "north-west refused at 101,100,7",
                                         "south-east to 102,101,7", "path of 2 steps",
                                         "east to 103,101,7", "east to 104,101,7"};
    EXPECT_EQ(played.steps, steps);
}

// A receive gives up after 10 s without a message, as a plain one does;
// the steps of a client walking all the while count as messages.
TEST_F(ScriptedWalkTest, AReceiveWaitsWhileTheClientWalks)
{
    play("version 1098\nno-rsa\nlogin\nsend 0a 07 00 00 00 32 00 01 00 00\nsend 0f\nsend " + mapDescription() + "\n" +
         FieldLines + "confirm-steps 7 100 100 7 100\nreceive\nreceive\nsend 82 14 d7\nexpect-close\n");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(11);
    for (int step = 0; std::chrono::steady_clock::now() < until; ++step) {
        const bool east = step % 2 == 0;
        predictStep(east ? Kvn::East : Kvn::West);
        ASSERT_TRUE(settlesAt(Position(east ? 101 : 100, 100, 7))) << step;
    }
    g_game.getProtocolGame()->sendPingBack();
    EXPECT_TRUE(pollUntil([] { return sawLight(20); })) << events();
}

TEST(ScriptedWalkScript, AFieldOrStepLineItCannotReadNamesItsLine)
{
    const char* const lines[] = {"tiles 1 2 3",
                                 "tiles 5 5 4 5 7 64 00",
                                 "walls 0 0 1 1 16 64 00",
                                 "tiles 0 0 70000 1 7 64 00",
                                 "tiles 0 0 1 1 7 6g 00",
                                 "confirm-steps 7 100 100 7",
                                 "confirm-steps 7 100 100 7 -1"};
    for (const char* line : lines) {
        try {
            GameTestScript::parse(std::string("login\n") + line + "\n");
            ADD_FAILURE() << line;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()).rfind("line 2: ", 0), 0u) << line << ": " << error.what();
        }
    }
}

} // namespace
