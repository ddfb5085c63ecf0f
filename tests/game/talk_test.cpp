// Talk, text messages and notices: from the loopback server to the Lua
// events of g_game with the client's message modes, damage and experience
// numbers put on the map, and the layouts by version and feature.
#include "common/logcapture.h"
#include "common/tempdir.h"
#include "events/eventdispatcher.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/packetlog.h"
#include "game/protocolgame.h"
#include "gamesessiontest.h"
#include "lua/luainterface.h"
#include "net/inputmessage.h"
#include "world/animatedtext.h"
#include "world/map.h"

namespace {

using Features = GameFeatures;


// Messages reach the client in two ways here: through a full login against a loopback server, or
// through parse(), which hands bytes to a protocol without a connection. Both are judged by the
// Lua events that SetUp has recorded as text.
class TalkTest : public GameSessionTest
{
protected:
    void SetUp() override
    {
        GameSessionTest::SetUp();
        // Messages that fail to parse are kept here, not beside the test.
        packetlog::setPath((m_dir.path() / "packet.log").string());
        // A static local is initialised once per process, so the global draw dispatcher is set up
        // by the first test and kept for the later ones.
        static const bool s_drawDispatcher = (g_drawDispatcher.init(), true);
        (void)s_drawDispatcher;
        // The invalid position reaches Lua as nil.
        recordGameEvents({"onTalk", "onTextMessage", "onUpdateNeeded", "onSessionEnd", "onRuleViolationChannel",
                          "onRuleViolationRemove", "onRuleViolationCancel", "onRuleViolationLock", "onTutorialHint"});
    }
    void TearDown() override
    {
        m_protocol.reset();
        // Without this the log path would still name a file in this test's temporary directory
        // after the fixture is gone.
        packetlog::setPath("packet.log");
        // The map and the draw dispatcher are globals that outlive the fixture, so texts and
        // queued work are cleared out before the next test counts them.
        g_map.cleanTexts();
        g_drawDispatcher.poll();
        GameSessionTest::TearDown();
    }

    // Parses one message of these bytes on a connection-less protocol
    // whose game has started, and returns the events it raised.
    std::string parse(const std::string& hex)
    {
        // The first call starts the game by calling itself. m_protocol is set before that inner
        // call, so the recursion goes one level deep and later calls reuse the same protocol.
        if (!m_protocol) {
            m_protocol = std::make_shared<ProtocolGame>();
            parse("dc 00");
        }
        // Emptying the list after the start above keeps the event of the starting message out of
        // the result.
        run("events = {}");
        const std::string bytes = gameBytes(hex);
        const auto message = std::make_shared<InputMessage>();
        message->fillBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        m_protocol->parseMessage(message);
        return events();
    }
    // The game is online once a message started it: the version changes
    // below it.
    static void useFeatures(uint16_t version, const std::vector<int>& features)
    {
        g_gameFeatures.setClientVersion(0);
        g_gameFeatures.setClientVersion(version);
        g_gameFeatures.setProtocolVersion(version);
        for (const int feature : features)
            g_gameFeatures.enableFeature(feature);
    }

    // Null until the first parse() of a test; tests that log in to a server don't use it.
    ProtocolGamePtr m_protocol;
    TempDir m_dir;
};

// A string on the wire: u16 length, bytes.
std::string str(const std::string& text)
{
    std::string hex = fmt::format("{:02x} {:02x}", text.size() & 0xff, text.size() >> 8);
    // The unsigned type keeps bytes from 80 up at two hex digits; a signed char would turn
    // negative. "hi" becomes "02 00 68 69" and an empty text just "00 00".
    for (const unsigned char c : text)
        hex += fmt::format(" {:02x}", c);
    return hex;
}

// x 100, y 200, z 7.
const std::string Here = "64 00 c8 00 07";

TEST_F(TalkTest, TalkAndTextsFromTheServerReachLuaAndPutNumbersOnTheMap)
{
    useVersion(1098, {Features::FeatureAccountNames, Features::FeatureFormatCreatureName});
    // All six messages travel in one frame, so a field read too long or too short in one of them
    // would spoil those behind it. After the mode byte, 01 is followed by a position, 07 by a
    // channel id and 0b by the text alone. The damage message carries a position and two pairs of
    // u32 amount and colour byte.
    const std::string world = "aa " + str("bob smith") + " 01 " + Here + " " + str("hi") +  // say
                              " aa " + str("ann") + " 07 05 00 " + str("chan") +            // channel 5
                              " aa " + str("ann") + " 0b " + str("broadcast") +            // mode 10, nothing
                              " b4 17 " + Here + " 00 00 00 00 b4 19 00 00 00 1e " + str("") + // 0 in 180, 25 in 30
                              " b4 1a 64 00 c9 00 07 78 00 00 00 d7 " + str("You gain") +   // experience 120
                              " b4 13 " + str("hello there");                               // mode 18
    GameTestServer server(frameFormat(1098, false), [&](GameTestConnection& peer) {
        if (!receiveGameLogin(peer, {false, std::nullopt}))
            return;
        peer.sendFrame(gameBytes("0a 07 00 00 00 32 00 01 00 00"));
        peer.sendFrame(gameBytes("0f"));
        peer.sendFrame(gameBytes(world));
        // The server holds the connection open until the client leaves, so the session can't end
        // while the test is still checking.
        peer.waitForClose();
    });
    login(server);
    // This is the last message of the frame. Once its event is there, the earlier ones have been
    // handled and need no waiting of their own.
    ASSERT_TRUE(pollUntil([] { return sawEvent("onTextMessage 18 hello there"); })) << events();
    // The values after the event name are speaker, level, mode, text, channel and position. The
    // level is 0 because the feature that sends it is off.
    EXPECT_TRUE(sawEvent("onTalk Bob Smith 0 1 hi 0 100,200,7")) << events();
    EXPECT_TRUE(sawEvent("onTalk Ann 0 7 chan 5 nil")) << events();
    EXPECT_TRUE(sawEvent("onTalk Ann 0 10 broadcast 0 nil")) << events();
    // The damage message had an empty text, so the event ends in a space.
    EXPECT_TRUE(sawEvent("onTextMessage 21 ")) << events();
    EXPECT_TRUE(sawEvent("onTextMessage 24 You gain")) << events();

    // The draw dispatcher has to run its queue before the texts are read from the map.
    g_drawDispatcher.poll();
    const auto& texts = g_map.getAnimatedTexts();
    // Three amounts were sent, 0, 25 and 120, but the 0 puts no text on the map.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->getText(), "25");
    EXPECT_EQ(texts[0]->getPosition(), Position(100, 200, 7));
    EXPECT_EQ(texts[0]->getColor(), Color::from8bit(30));
    EXPECT_EQ(texts[1]->getText(), "120");
    EXPECT_EQ(texts[1]->getPosition(), Position(100, 201, 7));
    EXPECT_EQ(texts[1]->getColor(), Color::from8bit(215));
    // Closing the session lets the server's waitForClose() return before the local server object
    // is destroyed.
    g_game.forceLogout();
}

TEST_F(TalkTest, AnAnimatedTextBefore1320RisesFromItsPositionInItsColour)
{
    useFeatures(1098, {});
    // The hint behind the text proves that the message was read to its exact end: colour byte b4
    // is 180, and a wrong length would lose the 2.
    EXPECT_EQ(parse("84 " + Here + " b4 " + str("miss") + " dc 02"), "onTutorialHint 2");
    g_drawDispatcher.poll();
    const auto& texts = g_map.getAnimatedTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->getText(), "miss");
    EXPECT_EQ(texts[0]->getPosition(), Position(100, 200, 7));
    EXPECT_EQ(texts[0]->getColor(), Color::from8bit(180));
}

// Most rows pair a layout with a hint or further fields behind the part that varies, so a misread
// width shows up in the events. With statement and level on, for example, the u32 id 9 stands
// before the name and 2c 01 after it gives level 300. From 1281 a byte follows the name, but only
// when the id isn't 0.
TEST_F(TalkTest, LayoutsFollowVersionAndFeatures)
{
    const struct
    {
        const char* name;
        uint16_t version;
        std::vector<int> features;
        std::string hex;
        // The expected events in order, joined by "|" when the bytes hold several messages.
        std::string event;
    } cases[] = {
        {"statement id and level", 1098, {Features::FeatureMessageStatement, Features::FeatureMessageLevel},
         "aa 09 00 00 00 " + str("Bob") + " 2c 01 01 " + Here + " " + str("hi"), "onTalk Bob 300 1 hi 0 100,200,7"},
        {"statement byte from 1281", 1281, {Features::FeatureMessageStatement},
         "aa 09 00 00 00 " + str("Bob") + " ff 01 " + Here + " " + str("hi"), "onTalk Bob 0 1 hi 0 100,200,7"},
        {"no statement byte for id 0", 1281, {Features::FeatureMessageStatement},
         "aa 00 00 00 00 " + str("Bob") + " 01 " + Here + " " + str("hi"), "onTalk Bob 0 1 hi 0 100,200,7"},
        {"experience u32 at 1331", 1331, {}, "b4 1a " + Here + " 05 00 00 00 d7 " + str("xp") + " dc 03",
         "onTextMessage 24 xp|onTutorialHint 3"},
        {"experience u64 at 1332", 1332, {}, "b4 1a " + Here + " 05 00 00 00 00 00 00 00 d7 " + str("xp") + " dc 03",
         "onTextMessage 24 xp|onTutorialHint 3"},
        {"channel text", 1098, {}, "b4 06 09 00 " + str("note"), "onTextMessage 6 note"},
        {"update needed, session end", 1098, {}, "11 " + str("abc") + " 18 02", "onUpdateNeeded abc|onSessionEnd 2"},
        {"rule violations", 1098, {}, "ae 04 00 af " + str("Eve") + " b0 " + str("Max") + " b1",
         "onRuleViolationChannel 4|onRuleViolationRemove Eve|onRuleViolationCancel Max|onRuleViolationLock"},
        {"notices are read past", 1098, {},
         "5c 01 00 02 00 00 00 03 a8 04 ba 01 00 05 00 06 01 01 02 03 00 04 00 05 00 06 00 "
         "bb 00 00 07 01 02 03 04 bb 00 02 01 00 05 00 06 01 02 03 04 c4 01 00 02 00 00 00 01 03 04 e1 01 00 00 00 02 dc 09",
         "onTutorialHint 9"},
        {"task state of kind 5 from 1285", 1285, {}, "bb 00 05 01 00 02 03 00 04 00 09 01 02 03 04 dc 01",
         "onTutorialHint 1"},
        {"task state of kind 5 before 1285", 1284, {}, "bb 00 05 01 00 02 03 00 04 00 01 02 03 04 dc 01",
         "onTutorialHint 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The protocol lives on from row to row, so version and features are set again before each
        // parse.
        useFeatures(c.version, c.features);
        // A fresh capture for each row keeps one row's errors from counting against the next.
        LogCapture log;
        EXPECT_EQ(parse(c.hex), c.event);
        // The events alone could match even if parsing failed after the last of them, so the log
        // is checked too.
        EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
    }
}

// Both rows run on the same protocol, which shows that a message given up halfway doesn't keep the
// next one from being parsed.
TEST_F(TalkTest, AServerModeWithoutAnEntryEndsTheMessageWithoutAnEvent)
{
    useFeatures(1098, {});
    // Server byte 46 has no client mode at 1098; the hint after it is never read.
    const struct
    {
        std::string hex;
        std::string error;
    } cases[] = {
        {"aa " + str("Bob") + " 2e " + str("x") + " dc 01", "ProtocolGame::parseTalk: unknown message mode 46"},
        {"b4 2e " + str("x") + " dc 01", "ProtocolGame::parseTextMessage: unknown message mode 46"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        LogCapture log;
        // Empty means that neither the message itself nor the hint behind it raised an event.
        EXPECT_EQ(parse(c.hex), "");
        // The logged error ties the empty result to the unknown mode and names the server's byte,
        // 2e, as 46.
        EXPECT_NE(log.text().find(c.error), std::string::npos) << log.text();
    }
}

} // namespace
