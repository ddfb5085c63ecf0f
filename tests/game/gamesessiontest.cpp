/*
 * Gives tests a whole game session inside one process: Lua, dispatcher, features and a login to a
 * test server on the local machine. SetUp installs Lua handlers that append each raised session
 * event to the global table `events`, and the tests read that table back as one text. Nothing runs
 * in the background on the client side, so network and timers advance while pollUntil or pollFor
 * is looping. The game and Lua are globals, which is why TearDown has to undo what a test left in
 * them.
 */
#include "gamesessiontest.h"

#include <thread>

#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "net/connection.h"
#include "net/inputmessage.h"
#include "settings/crypt.h"
#include "world/localplayer.h"

namespace {

// The session's events on g_game.
const std::initializer_list<const char*> SessionEvents = {
    "onLogin", "onLoginError", "onLoginAdvice", "onLoginWait", "onPendingGame", "onEnterGame", "onGameStart",
    "onGameEnd", "onConnectionError", "onConnectionFailing", "onPing", "onPingBack", "onDeath", "onServerError",
    "onStoreInit", "onGMActions"};

}

void GameSessionTest::SetUp()
{
    GameFeatures::installNetworkSources();
    g_dispatcher.init();
    g_lua.init();
    g_lua.registerClass<Protocol>();
    g_lua.registerClass<ProtocolGame, Protocol>();
    g_lua.registerClass<InputMessage>();
    // The local player's events need its class and bases.
    g_lua.registerClass<AttachableObject>();
    g_lua.registerClass<Thing, AttachableObject>();
    g_lua.registerClass<Creature, Thing>();
    g_lua.registerClass<Player, Creature>();
    g_lua.registerClass<LocalPlayer, Player>();
    g_lua.bindClassFunctions<InputMessage>({
        {"getU8", &InputMessage::getU8},
        {"getU16", &InputMessage::getU16},
        {"getUnreadSize", &InputMessage::getUnreadSize},
    });
    // Both tables must exist before the recorder stores its handlers in `g_game`.
    run("events = {}\ng_game = {}");
    recordGameEvents(SessionEvents);
    const GameTestRsaKey& key = GameTestRsaKey::perRun();
    ASSERT_TRUE(g_crypt.rsaSetPublicKey(key.modulus(), key.exponent()));
}

void GameSessionTest::TearDown()
{
    // Disconnect and reset come while Lua is still open, as they can raise events. The short poll
    // then lets queued work run before the state is closed.
    g_game.processDisconnect();
    g_game.resetGameStates();
    g_game.setPingDelay(Game::DefaultPingDelay);
    pollFor(std::chrono::milliseconds(5));
    g_lua.closeLuaState();
    g_gameFeatures.setClientVersion(0);
    g_gameFeatures.setProtocolVersion(0);
    g_gameFeatures.setWorldName("");
}

void GameSessionTest::useVersion(uint16_t version, const std::vector<int>& features)
{
    // A new client version clears every feature.
    g_game.setClientVersion(0);
    // Going through 0 first makes this a change even if the version is the same as before. The
    // features follow last, or the change would clear them.
    g_game.setClientVersion(version);
    g_game.setProtocolVersion(version);
    for (const int feature : features)
        g_game.enableFeature(feature);
}

GameFrameFormat GameSessionTest::frameFormat(uint16_t version, bool checksum)
{
    GameFrameFormat format;
    format.clientVersion = version;
    format.checksum = checksum;
    // From the world-name line on, the client numbers its frames.
    format.sequenced = version >= 1200;
    return format;
}

void GameSessionTest::login(const GameTestServer& server)
{
    g_game.loginWorld("acc", "pw12", "Valoria", "127.0.0.1", server.port(), "Bob", "", "", "");
}

bool GameSessionTest::pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // The condition is tested before the deadline, so it gets one chance even with a limit of
        // zero. False means the time ran out.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // The clock goes first, so that the timers polled below compare with the present time.
        g_clock.update();
        Connection::poll();
        g_dispatcher.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void GameSessionTest::pollFor(std::chrono::milliseconds time)
{
    // A condition that is never met turns the wait into a plain run of the given length.
    pollUntil([] { return false; }, time);
}

void GameSessionTest::recordGameEvents(std::initializer_list<const char*> names)
{
    std::string list;
    for (const char* name : names)
        list += std::string(list.empty() ? "'" : ", '") + name + "'";
    // Positions become "x,y,z" and lights "intensity/color"; any object is written as 'player'.
    // Using select('#') keeps nil arguments, which a table length could lose.
    run(R"(
    local function text(value)
        if type(value) == 'table' then
            if value.x then return value.x .. ',' .. value.y .. ',' .. value.z end
            if value.intensity then return value.intensity .. '/' .. value.color end
        end
        if type(value) == 'userdata' then return 'player' end
        return tostring(value)
    end
    for _, name in ipairs({ )" + list + R"( }) do
        g_game[name] = function(...)
            local entry = { name }
            for i = 1, select('#', ...) do entry[#entry + 1] = text(select(i, ...)) end
            events[#events + 1] = table.concat(entry, ' ')
        end
    end
)");
}

void GameSessionTest::run(const std::string& code)
{
    g_lua.runBuffer(code, "=test");
}

std::string GameSessionTest::events()
{
    g_lua.evaluateExpression("table.concat(events, '|')");
    return g_lua.popValue<std::string>();
}

bool GameSessionTest::sawEvent(const std::string& event)
{
    // The bars on both sides demand a whole entry: "onPing" is not found in "onPingBack", and an
    // event with arguments must be given with them.
    return ("|" + events() + "|").find("|" + event + "|") != std::string::npos;
}
