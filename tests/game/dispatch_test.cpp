// The dispatch of received messages: the unhandled path, parse failures
// and "packet.log", the Lua field "onOpcode", the game start and the
// per-opcode statistics.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/gametestsession.h"
#include "common/logcapture.h"
#include "common/tempdir.h"
#include "core/stats.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/packetlog.h"
#include "game/protocolgame.h"
#include "gamesessiontest.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "net/inputmessage.h"

namespace {

// Feeds hex text straight into a ProtocolGame with no connection behind it. The same object is the
// Lua global `protocol`, so a test can hang script handlers on it, and the packet log goes to a
// temporary directory where its exact contents can be compared.
class DispatchTest : public GameSessionTest
{
protected:
    void SetUp() override
    {
        GameSessionTest::SetUp();
        // Comes after the base set-up and fixes the number 1098 that the expected log lines
        // contain.
        useVersion(1098, {});
        packetlog::setPath((m_dir.path() / "packet.log").string());
        m_protocol = std::make_shared<ProtocolGame>();
        g_lua.pushObject(m_protocol);
        g_lua.setGlobal("protocol");
    }
    void TearDown() override
    {
        // Lua's reference goes first, while the Lua state is still open; the base tear-down closes
        // it.
        run("protocol = nil");
        m_protocol.reset();
        // The path is shared by the whole test binary, so it must not keep pointing into this
        // test's directory.
        packetlog::setPath("packet.log");
        GameSessionTest::TearDown();
    }

    // Parses one message given as hex, opcodes included. Several opcodes in one text form one
    // message, which matters for the previous opcode and for what a failure skips.
    void parse(const std::string& hex)
    {
        const std::string bytes = gameBytes(hex);
        const auto message = std::make_shared<InputMessage>();
        message->fillBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        m_lastMessage = message;
        m_protocol->parseMessage(message);
    }

    // The whole file as text, or an empty string if nothing has been logged yet.
    std::string packetLog() const
    {
        std::ifstream file(m_dir.path() / "packet.log");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    TempDir m_dir;
    ProtocolGamePtr m_protocol;
    // Kept after parsing, so that a test can see how far the reading got.
    InputMessagePtr m_lastMessage;
};

// Hex text of `count` rising bytes, wrapping after ff: sequence(1, 3) is "01 02 03" and
// sequence(254, 3) is "fe ff 00".
std::string sequence(int from, int count)
{
    std::string hex;
    for (int i = 0; i < count; ++i)
        hex += fmt::format("{}{:02x}", i ? " " : "", (from + i) & 0xff);
    return hex;
}

TEST_F(DispatchTest, AnUnhandledOpcodeLogsAtMost32NextBytesAndEndsTheMessage)
{
    LogCapture log;
    // The last two of the 40 bytes would switch bug reports on: they are never read.
    parse("00 " + sequence(1, 38) + " 1a 01");
    const std::string next = gameBytes(sequence(1, 32));
    // All 40 bytes are counted as unread, but the line shows the first 32. The previous opcode is
    // -1, printed as 0x-1, because this one is the first of its message.
    EXPECT_EQ(log.count("WARNING: [1098] Unhandled opcode 0x00 (0) with 40 unread bytes; previous opcode: 0x-1 (-1); "
                        "next bytes: " +
                        packetlog::hexBytes(reinterpret_cast<const uint8_t*>(next.data()), 32) + "\n"),
              1u)
        << log.text();
    EXPECT_FALSE(g_game.canReportBugs());
    // What follows an unknown opcode cannot be split into messages, so the rest is skipped rather
    // than tried as opcodes.
    EXPECT_TRUE(m_lastMessage->eof());
    // A fresh capture for the short case. The previous opcode is -1 again although the same
    // protocol object has parsed an opcode before: it is counted per message.
    LogCapture few;
    parse("00 01 02 03 04 05");
    EXPECT_EQ(few.count("with 5 unread bytes; previous opcode: 0x-1 (-1); next bytes: 01 02 03 04 05 \n"), 1u) << few.text();
}

TEST_F(DispatchTest, ATruncatedMessageIsLoggedAndKeptInThePacketLogAndTheNextOneParses)
{
    LogCapture log;
    // Bug reports on, then a login error whose text stops after one byte.
    parse("1a 01 14 05 00 61");
    EXPECT_TRUE(g_game.canReportBugs()) << "what came before the failure stays";
    // The unread bytes are the length 05 00 and the single text byte 61. Position 11 counts from
    // the start of the buffer, where the message begins at 8: 8 plus the three bytes 1a 01 14.
    EXPECT_EQ(log.count("ProtocolGame parse message exception (6 bytes, 3 unread at pos 11, last opcode: 0x14 (20), "
                        "prev opcode: 0x1A (26), protocol: 1098): InputMessage eof reached\nNext unread bytes: 05 00 61 \n"),
              1u)
        << log.text();
    EXPECT_EQ(packetLog(), "[EXCEPTION] 3 unread bytes at pos: 11, protocol: 1098, current: 0x14 (20), prev: 0x1A (26), "
                           "error: InputMessage eof reached\nBytes: 05 00 61 \n");
    // The same protocol object goes on after the failure. The truncated login error raised no
    // event, so "hi" is the sole entry.
    parse("14 02 00 68 69");
    EXPECT_EQ(events(), "onLoginError hi");
}

TEST_F(DispatchTest, ThePacketLogStopsGrowingAtItsLimitWithOneLine)
{
    {
        // Leaves room for 10 bytes, fewer than one entry needs. The inner block closes the stream,
        // so the file has its full size before the first failure is logged.
        std::ofstream file(m_dir.path() / "packet.log", std::ios::binary);
        file << std::string(packetlog::MaxSize - 10, 'x');
    }
    LogCapture log;
    parse("14 05 00 61");
    parse("14 05 00 61");
    // Unchanged to the byte: an entry that does not fit is left out whole, not cut to fill the
    // last 10 bytes.
    EXPECT_EQ(std::filesystem::file_size(m_dir.path() / "packet.log"), packetlog::MaxSize - 10);
    // Two failures, one notice: the second overflow is silent.
    EXPECT_EQ(log.count("reached its limit of 10 MB"), 1u) << log.text();
}

TEST_F(DispatchTest, OnOpcodeTrueKeepsTheScriptsReadPositionAndFalseRestoresIt)
{
    run(R"(
        seen = {}
        function protocol:onOpcode(opcode, msg)
            seen[#seen + 1] = string.format('%02x', opcode)
            if opcode == 0x99 then msg:getU8() return true end
            if opcode == 0x1a then msg:getU8() return false end
        end
    )");
    // 0x99 is the script's: it reads one byte. 0x1A's byte is read again natively.
    parse("99 07 1a 01");
    // The script had already read the 01 of 0x1A. Without the rewind the native reader would find
    // the message at its end and bug reports would stay off.
    EXPECT_TRUE(g_game.canReportBugs());
    g_lua.evaluateExpression("table.concat(seen, ' ')");
    // The 07 is missing from the list because the script consumed it and returned true, so
    // dispatch went on behind it.
    EXPECT_EQ(g_lua.popValue<std::string>(), "99 1a");
}

TEST_F(DispatchTest, TheFirstOpcodeAbove0x32StartsTheGameBeforeTheScriptSeesIt)
{
    // The script notes how many events were raised before it saw each opcode.
    run(R"(
        order = {}
        function protocol:onOpcode(opcode, msg)
            order[#order + 1] = string.format('%02x:%d', opcode, #events)
            return opcode == 0x33
        end
    )");
    // Extended opcode 0 (up to 0x32) enables extended opcodes; it starts nothing.
    parse("32 00 00 00");
    // The start needs an opcode above 0x32, and 0x32 itself is the border. Its bytes here are the
    // extended opcode 0 and an empty text of length 00 00.
    EXPECT_FALSE(g_game.isOnline());
    EXPECT_TRUE(m_protocol->isExtendedOpcodesEnabled());
    EXPECT_FALSE(m_protocol->isGameInitialized());
    parse("33");
    EXPECT_TRUE(g_game.isOnline());
    EXPECT_TRUE(m_protocol->isGameInitialized());
    EXPECT_EQ(events(), "onGameStart");
    g_lua.evaluateExpression("table.concat(order, ' ')");
    // The number after the colon is the count of events at the call: none at 0x32, one at 0x33, so
    // onGameStart had been raised before the script was asked.
    EXPECT_EQ(g_lua.popValue<std::string>(), "32:0 33:1");
    run("protocol.onOpcode = nil");
    parse("0f");
    EXPECT_EQ(events(), "onGameStart|onEnterGame") << "one game start per connection";
}

TEST_F(DispatchTest, ExtendedOpcodesOtherThanTheProtocolsOwnGoToTheScript)
{
    run(R"(
        extended = {}
        function protocol:onExtendedOpcode(opcode, buffer) extended[#extended + 1] = opcode .. '=' .. buffer end
    )");
    // 0 enables them, 2 is a ping answer (none was asked: logged), 5 is the script's.
    LogCapture log;
    // Three extended messages in a row, each an opcode byte and a text with a two-byte length; the
    // last one is opcode 5 with the two letters "hi".
    parse("32 00 00 00 32 02 00 00 32 05 02 00 68 69");
    g_lua.evaluateExpression("table.concat(extended, ' ')");
    EXPECT_EQ(g_lua.popValue<std::string>(), "5=hi");
    EXPECT_TRUE(m_protocol->isExtendedOpcodesEnabled());
    EXPECT_EQ(log.count("got an invalid ping from server"), 1u);
}

TEST_F(DispatchTest, WithTheLoginPendingFeatureOnlyEnterGameStartsTheGame)
{
    g_game.enableFeature(GameFeatures::FeatureLoginPending);
    // 0x0A announces the pending login. 0x33 would start the game by its number alone if the
    // feature were off.
    parse("0a 33");
    EXPECT_FALSE(g_game.isOnline());
    parse("0f");
    EXPECT_TRUE(g_game.isOnline());
    // Entering comes before the start here, the reverse of the order without the feature, where an
    // opcode above 0x32 may have started the game already.
    EXPECT_EQ(events(), "onPendingGame|onEnterGame|onGameStart");
}

TEST_F(DispatchTest, OpcodeRowsReadTheirFieldsByVersionAndFeature)
{
    struct Case
    {
        const char* name;
        uint16_t version;
        std::vector<int> features;
        const char* message;
        const char* events;
    };
    // The death rows show the defaults: type 0 and penalty 100 when nothing is sent. With both
    // features "28 00 32" gives penalty 50, while type 1 has no penalty byte, so "28 01" is
    // complete and stays at 100.
    const Case cases[] = {
        // Before the forge 0x8A is only its opcode (and, above 0x32, starts the game).
        {"0x8A before 1281", 1098, {}, "8a 14 01 00 61", "onGameStart|onLoginError a"},
        {"death without features", 1098, {}, "28", "onDeath 0 100"},
        {"death with type and penalty", 1098, {GameFeatures::FeatureDeathType, GameFeatures::FeaturePenalityOnDeath}, "28 00 32",
         "onDeath 0 50"},
        {"death of another type keeps the penalty", 1098, {GameFeatures::FeatureDeathType, GameFeatures::FeaturePenalityOnDeath},
         "28 01", "onDeath 1 100"},
        {"server error", 1098, {}, "ed 03 02 00 6f 6b", "onGameStart|onServerError 3 ok"},
        {"login wait", 1098, {}, "16 01 00 77 0a", "onLoginWait w 10"},
        {"login advice", 1098, {}, "15 01 00 61", "onLoginAdvice a"},
        {"with feature 24 0x1D is a ping", 1098, {GameFeatures::FeatureClientPing}, "1d", "onPing"},
        {"without feature 24 0x1E is a ping", 1098, {}, "1e", "onPing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row on a connection of its own, before any game.
        g_game.resetGameStates();
        // Whether the game has started is remembered by the protocol object, so a reused one would
        // raise no second onGameStart. The Lua global still names the old object, which does not
        // matter as no row uses a script.
        m_protocol = std::make_shared<ProtocolGame>();
        useVersion(c.version, c.features);
        run("events = {}");
        parse(c.message);
        EXPECT_EQ(events(), c.events);
    }
}

TEST_F(DispatchTest, TheFeatureListSetsFeaturesInOrderAndStopsAtAnInvalidOne)
{
    LogCapture log;
    // Feature 7 on, 8 on then off, 131 invalid, 9 never reached.
    parse("43 04 00 07 01 08 01 08 00 83 01 09 01");
    // An entry is a feature number and an on/off byte. Entries before the failure keep their
    // effect, and for a repeated number the last one wins, so 8 ends up off.
    EXPECT_TRUE(g_game.getFeature(7));
    EXPECT_FALSE(g_game.getFeature(8));
    EXPECT_FALSE(g_game.getFeature(9));
    // 0x83 is 131. The failed set ends the parsing of the message like a short read does, and its
    // text closes the same kind of log line.
    EXPECT_EQ(log.count("): invalid bitset position\n"), 1u) << log.text();
}

TEST_F(DispatchTest, EveryOpcodeIsFiledUnderItsName)
{
    // The script's opcode takes long enough to show in whole microseconds.
    run(R"(
        function protocol:onOpcode(opcode, msg)
            if opcode ~= 0x99 then return false end
            local t = os.clock()
            while os.clock() - t < 0.002 do end
            return true
        end
    )");
    // Entries from earlier messages would satisfy the search below even if this message filed
    // nothing.
    g_stats.clear(6);
    parse("1a 01 99 1a 00 14 01 00 61");
    // Names give the opcode in decimal and hex, 0x99 being 153. The opcode handled by the script
    // is filed like the two native ones.
    const std::string stats = g_stats.get(6, 10, false);
    for (const char* name : {"153 (0x99)", "26 (0x1A)", "20 (0x14)"})
        EXPECT_NE(stats.find(name), std::string::npos) << name << " in " << stats;
}

} // namespace
