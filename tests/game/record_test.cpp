// A session recorded at login and played back: the replay raises the
// session's events again, ends once with the game's end, and a logout
// ends it at once.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/files.h"
#include "common/tempdir.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "gamesessiontest.h"

namespace {

using namespace std::chrono_literals;
using Features = GameFeatures;

// One client version to run the record test at, together with login bytes that fit it.
struct RecordCase
{
    // Becomes the suffix of the generated test's name, so it has to be unique among the cases and
    // hold only letters and digits.
    std::string name;
    uint16_t version;
    // The server's login message at that version.
    std::string login;
};

// Works inside a temporary directory, because the game is given a bare file name and puts its
// records in a "records" folder under the current path.
class RecordTest : public GameSessionTest, public ::testing::WithParamInterface<RecordCase>
{
protected:
    void SetUp() override
    {
        GameSessionTest::SetUp();
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.path());
    }

    // The old directory is restored before m_dir is destroyed, as members outlive TearDown; until
    // then the session still sees the temporary one.
    void TearDown() override
    {
        GameSessionTest::TearDown();
        std::filesystem::current_path(m_previous);
    }

    std::string readRecord(const std::string& name) { return readFile(m_dir.path() / "records" / name); }

    TempDir m_dir;
    std::filesystem::path m_previous;
};

TEST_P(RecordTest, AReplayRaisesTheRecordedSessionsEventsAndEndsOnce)
{
    const RecordCase& c = GetParam();
    useVersion(c.version, {Features::FeatureProtocolChecksum, Features::FeatureAccountNames});
    GameTestServer server(frameFormat(c.version, true), [&](GameTestConnection& peer) {
        if (!receiveGameLogin(peer, {false, std::nullopt}))
            return;
        peer.sendFrame(gameBytes(c.login));
        peer.sendFrame(gameBytes("0f"));
        // Waits for the client's first message, so that the record holds a sent line before the
        // session ends.
        peer.readBody();
    });
    g_game.loginWorld("acc", "pw12", "Valoria", "127.0.0.1", server.port(), "Bob", "", "", "live.log");
    ASSERT_TRUE(pollUntil([] { return sawEvent("onGameEnd"); }));
    // Taken before the events are cleared below; the replay is compared with this copy.
    const std::string live = events();
    EXPECT_EQ(live.find("onConnectionError"), std::string::npos) << live;
    EXPECT_NE(live.find("onGameStart"), std::string::npos) << live;

    // The login is not recorded: the first sent line is what followed it.
    std::istringstream lines(readRecord("live.log"));
    std::vector<std::string> sent;
    int received = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("> "))
            sent.push_back(line);
        received += line.starts_with("< ");
    }
    // The login message and 0f, the two frames the server sent.
    EXPECT_EQ(received, 2);
    ASSERT_FALSE(sent.empty());
    // The message is the text after the last space, and its first two hex digits are its first
    // byte: a line ending in " a00201" gives "a0".
    EXPECT_EQ(sent[0].substr(sent[0].rfind(' ') + 1, 2), "a0") << "the fight modes after the enter-game message";

    run("events = {}");
    g_game.playRecord("live.log");
    EXPECT_EQ(g_game.getCharacterName(), "Player");
    EXPECT_EQ(g_game.getWorldName(), "Record");
    ASSERT_TRUE(pollUntil([] { return sawEvent("onGameEnd"); }));
    // Leaves time for a second onGameEnd to turn up, which would make the comparison below fail.
    pollFor(20ms);
    EXPECT_EQ(events(), live);
    EXPECT_FALSE(g_game.getProtocolGame());
}

// The message at 1405 is one byte longer than at 1098.
INSTANTIATE_TEST_SUITE_P(Versions, RecordTest,
                         ::testing::Values(RecordCase{"At1098", 1098, "0a 07 00 00 00 32 00 01 00 00"},
                                           RecordCase{"At1405", 1405, "0a 07 00 00 00 32 00 01 00 00 00"}),
                         [](const ::testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

using ReplayTest = RecordTest;

// Shares the fixture under another suite name, without parameters, so GetParam must not be called
// here.
TEST_F(ReplayTest, ALogoutEndsTheReplayAtOnce)
{
    useVersion(1098, {Features::FeatureAccountNames});
    std::filesystem::create_directories("records");
    // The stream is a temporary, so the file is closed before playRecord opens it. The last line's
    // time of 600000 keeps the replay waiting when the logout comes.
    std::ofstream("records/long.log") << "< 0 0a0700000032000100 00\n< 0 0f\n< 600000 1e\n";
    g_game.playRecord("long.log");
    ASSERT_TRUE(pollUntil([] { return g_game.isOnline(); }));
    const auto start = std::chrono::steady_clock::now();
    g_game.safeLogout();
    // The wait allows 2 s, more than the 1 s checked below, so a slow end shows up as a measured
    // time.
    ASSERT_TRUE(pollUntil([] { return sawEvent("onGameEnd"); }, 2s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(events().find("onConnectionError"), std::string::npos) << events();
}

TEST_F(ReplayTest, ARefusedRecordNameCannotBePlayed)
{
    useVersion(1098, {});
    // An empty name, a path that climbs out of the folder and an absolute path must all fail with
    // the same message and leave no protocol behind.
    for (const std::string name : {"", "../outside.log", "/tmp/outside.log"}) {
        SCOPED_TRACE(name);
        try {
            g_game.playRecord(name);
            ADD_FAILURE() << "played";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Invalid record file.");
        }
        EXPECT_FALSE(g_game.getProtocolGame());
    }
}

} // namespace
