// The session's lifecycle on a real connection: game start and end, a
// close by the server, the ping loop by features 24 and 25.
#include <mutex>
#include <optional>

#include "common/logcapture.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "gamesessiontest.h"
#include "settings/crypt.h"
#include "world/creature.h"
#include "world/map.h"

namespace {

using namespace std::chrono_literals;
using Features = GameFeatures;

// Framed for 1098 only: servers that use startGame have to be built with that version's frame
// format.
const std::string LoginAt1098 = "0a 07 00 00 00 32 00 01 00 00";

// The server's side, after the login frame: the game starts with the
// login and enter-game messages, and the client's first message, its
// fight modes, is read.
bool startGame(GameTestConnection& peer, const std::string& beforeEnter = {})
{
    // False means the handshake failed, and the handler has to stop there.
    if (!receiveGameLogin(peer, {false, std::nullopt}))
        return false;
    peer.sendFrame(gameBytes(LoginAt1098));
    // Goes out between the login and enter-game messages, so the client has handled it by the time
    // the game starts.
    if (!beforeEnter.empty())
        peer.sendFrame(gameBytes(beforeEnter));
    peer.sendFrame(gameBytes("0f"));
    // Taking the fight modes off the connection here means that a handler's next readBody gets
    // whatever the client sends afterwards, such as a ping.
    return peer.readBody().has_value();
}

// Carries what the server's handler read over to the test's own thread. The handler adds bodies
// and then calls finish; the test polls isDone and only then looks at the list.
struct Bodies
{
    std::mutex mutex;
    std::vector<std::string> received;
    // Once this is set the test reads the list without the lock, so nothing may be added after
    // finish.
    bool done{false};

    void add(const std::optional<std::string>& body)
    {
        std::lock_guard lock(mutex);
        // A read that yielded no body is kept as "none", so it shows up in the comparison instead
        // of shortening the list.
        received.push_back(body ? gameHex(*body) : "none");
    }
    void finish()
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    bool isDone()
    {
        std::lock_guard lock(mutex);
        return done;
    }
};

using SessionTest = GameSessionTest;

TEST_F(SessionTest, ACleanCloseEndsTheSessionWithoutAnErrorAndAResetReportsOne)
{
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        useVersion(1098, {Features::FeatureAccountNames});
        // With reset false the handler simply returns once the game has started, which is the
        // clean close; otherwise it resets the connection first.
        GameTestServer server(frameFormat(1098, false), [&](GameTestConnection& peer) {
            if (startGame(peer) && reset)
                peer.reset();
        });
        login(server);
        ASSERT_TRUE(pollUntil([] { return sawEvent("onGameEnd"); }));
        // Checks both directions: the error event must be there after a reset and must be missing
        // after a close.
        EXPECT_EQ(events().find("onConnectionError") != std::string::npos, reset) << events();
        EXPECT_FALSE(g_game.getProtocolGame());
        EXPECT_FALSE(g_game.isOnline());
        EXPECT_EQ(g_game.getCharacterName(), "");
        EXPECT_EQ(g_game.getWorldName(), "");
        // Each round gets a new session. The SetUp after the last round is matched by the TearDown
        // that the test framework runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(SessionTest, PingsFollowFeatures24And25)
{
    struct Case
    {
        const char* name;
        std::vector<int> features;
        // Sent by the server before the game starts.
        std::string before;
        std::string ping;
        std::string answer;
    };
    // The expected ping and its answer differ by feature: 1d is answered by 1e with feature 24 and
    // by 1d without either, while feature 25 uses the same four bytes both ways and is switched on
    // by a message before the game starts.
    const Case cases[] = {
        {"feature 24", {Features::FeatureAccountNames, Features::FeatureClientPing}, "", "1d", "1e"},
        {"feature 25", {Features::FeatureAccountNames, Features::FeatureExtendedClientPing}, "32 00 00 00", "32 02 00 00",
         "32 02 00 00"},
        {"by Lua", {Features::FeatureAccountNames}, "", "1d", "1d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useVersion(1098, c.features);
        // A short delay, so the second ping follows the first answer quickly.
        g_game.setPingDelay(20);
        // Declared before the server, so it outlives the handler that holds a reference to it.
        Bodies bodies;
        GameTestServer server(frameFormat(1098, false), [&](GameTestConnection& peer) {
            if (!startGame(peer, c.before))
                return;
            // Two rounds are needed: the second ping comes only if the first answer was accepted
            // and scheduled another.
            for (int i = 0; i < 2; ++i) {
                bodies.add(peer.readBody());
                peer.sendFrame(gameBytes(c.answer));
            }
            // Reported before waiting for the close, so the test can check the ping while the
            // connection is still open.
            bodies.finish();
            peer.waitForClose();
        });
        login(server);
        ASSERT_TRUE(pollUntil([] { return g_game.isOnline(); }));
        // Without features 24 and 25 only Lua pings; every answer still
        // schedules the next ping.
        g_game.ping();
        ASSERT_TRUE(pollUntil([&] { return bodies.isDone(); }));
        EXPECT_EQ(bodies.received, std::vector<std::string>(2, c.ping));
        EXPECT_TRUE(pollUntil([] { return g_game.getPing() >= 0; }));
        EXPECT_NE(events().find("onPingBack"), std::string::npos);
        TearDown();
        SetUp();
    }
}

TEST_F(SessionTest, OnePingIsOutstandingAndAnUnaskedAnswerIsLoggedWithoutStoppingThePings)
{
    useVersion(1098, {Features::FeatureAccountNames});
    Bodies bodies;
    // These two flags let the test decide when the handler sends its answers.
    std::atomic<bool> answerFirst{false};
    std::atomic<bool> sendUnasked{false};
    GameTestServer server(frameFormat(1098, false), [&](GameTestConnection& peer) {
        if (!startGame(peer))
            return;
        bodies.add(peer.readBody());
        // Passes only if the second ping() call sent nothing. The word "quiet" goes through add
        // like a body and is therefore stored as hex, which is why the expected list has
        // gameHex("quiet").
        bodies.add(peer.quietFor(200) ? std::optional<std::string>("quiet") : std::nullopt);
        while (!answerFirst)
            std::this_thread::sleep_for(1ms);
        peer.sendFrame(gameBytes("1d"));
        while (!sendUnasked)
            std::this_thread::sleep_for(1ms);
        peer.sendFrame(gameBytes("1d"));
        bodies.add(peer.readBody());
        bodies.finish();
        peer.waitForClose();
    });
    login(server);
    ASSERT_TRUE(pollUntil([] { return g_game.isOnline(); }));
    // Long enough that no scheduled ping comes during the test, so the last 1d can only be from
    // the explicit call below.
    g_game.setPingDelay(60000);
    g_game.ping();
    g_game.ping();
    // Outlasts the handler's 200 ms of listening for a second ping.
    pollFor(250ms);
    answerFirst = true;
    ASSERT_TRUE(pollUntil([] { return sawEvent("onPingBack " + std::to_string(g_game.getPing())); }));
    // Starts after the first, valid answer, so the count below covers only the unasked one.
    LogCapture log;
    sendUnasked = true;
    // The unasked answer has to be processed before the next ping goes out, or it would pass as
    // that ping's answer.
    pollFor(200ms);
    g_game.ping();
    ASSERT_TRUE(pollUntil([&] { return bodies.isDone(); }));
    EXPECT_EQ(bodies.received, (std::vector<std::string>{"1d", gameHex("quiet"), "1d"}));
    EXPECT_EQ(log.count("got an invalid ping from server"), 1u);
}

TEST(SessionRefusalTest, WithoutAnRsaKeyLoginRefusesBeforeConnecting)
{
    // The key belongs to the whole process, so once another test has set one this refusal can't be
    // reached.
    if (g_crypt.rsaGetSize() > 0)
        GTEST_SKIP() << "an RSA key was set earlier in this process";
    g_game.setClientVersion(1098);
    g_game.setProtocolVersion(1098);
    try {
        g_game.loginWorld("acc", "pw", "w", "127.0.0.1", 1, "Bob", "", "", "");
        ADD_FAILURE() << "the login went through";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Must set an RSA public key (g_crypt.rsaSetPublicKey) before logging.");
    }
    EXPECT_FALSE(g_game.getProtocolGame());
    EXPECT_EQ(g_game.getCharacterName(), "");
    // There is no fixture here to undo the versions, so they are put back by hand.
    g_game.setClientVersion(0);
    g_game.setProtocolVersion(0);
}

} // namespace

namespace {

using StrayProtocolTest = GameSessionTest;

TEST_F(StrayProtocolTest, AnotherProtocolsConnectionErrorLeavesTheSessionAlone)
{
    useVersion(1098, {Features::FeatureAccountNames});
    uint16_t closedPort = 0;
    {
        // Borrows a free port and gives it up at the end of the block, so connecting to it is
        // refused.
        GameTestServer gone(frameFormat(1098, false), [](GameTestConnection&) {});
        closedPort = gone.port();
    }
    // Never answers the login, which keeps the game's own session in its logging state throughout.
    GameTestServer server(frameFormat(1098, false), [](GameTestConnection& peer) { peer.waitForClose(); });
    login(server);
    // A second protocol object that the game doesn't hold as its own; its failed connection must
    // raise no event.
    const auto stray = std::make_shared<ProtocolGame>();
    stray->login("acc", "pw", "127.0.0.1", closedPort, "Eve", "", "");
    ASSERT_TRUE(pollUntil([&] { return !stray->isConnecting() && !stray->isConnected(); }));
    // Gives a late error event time to arrive before the list is checked for being empty.
    pollFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(g_game.isLogging());
    EXPECT_EQ(events(), "");
}

} // namespace

namespace {

using GameEndTest = GameSessionTest;

TEST_F(GameEndTest, AGamesEndForgetsTheCreaturesOnTheMap)
{
    g_map.init();
    const auto creature = Creature::create();
    // The id is set before the creature is added, since the map finds creatures by id.
    creature->setId(9);
    g_map.addCreature(creature);
    g_map.addThing(creature, Position(100, 100, 7));
    // Start and end are called directly, so no server or login is involved.
    g_game.processGameStart();
    g_game.processGameEnd();
    EXPECT_FALSE(g_map.getCreatureById(9));
    EXPECT_EQ(events(), "onGameStart|onGameEnd");
    g_map.clean();
}

} // namespace
