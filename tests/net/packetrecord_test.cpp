// Recording what a protocol receives and sends, and playing a record back
// into a protocol, on a driven clock.

#include <gtest/gtest.h>

#include <asio/error.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/gametestserver.h"
#include "common/logcapture.h"
#include "common/tempdir.h"
#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "net/connection.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"
#include "net/protocol.h"
#include "nettest.h"

namespace {

using namespace std::chrono_literals;

// Keeps the unread bytes of every message it receives, and its errors.
class ProbeProtocol : public Protocol
{
public:
    std::vector<std::string> bodies;
    // The clock's milliseconds when each body was handled, with the same index as in bodies.
    std::vector<int64_t> times;
    std::vector<std::error_code> errors;
    // Lets a test wait for the connection. A replay raises it as well, without a server.
    int connects{0};

    void sendBytes(const std::string& bytes)
    {
        const auto message = std::make_shared<OutputMessage>();
        message->addBytes(bytes);
        send(message);
    }

    // The game protocol's first message from 1405 keeps its padding count.
    void leavePaddingCount() { framer().leaveNextPaddingCount(); }

protected:
    void onConnect() override
    {
        ++connects;
        Protocol::onConnect();
    }
    // Reads the message to its end and then asks for the next one with recv. Without that call a
    // connection would deliver one message and no more.
    void onRecv(const InputMessagePtr& message) override
    {
        std::string body;
        while (!message->eof())
            body.push_back(static_cast<char>(message->getU8()));
        bodies.push_back(body);
        times.push_back(g_clock.millis());
        recv();
    }
    void onError(const std::error_code& error) override
    {
        // Noted before the base class reacts to the error.
        errors.push_back(error);
        Protocol::onError(error);
    }
};

// Runs protocols on a clock that stands still until a test moves it. The current directory is a
// temporary one, because recorder and player look for records/<name> from there.
class PacketRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nettest::setClientVersion(1098);
        g_dispatcher.init();
        // Kept for TearDown, which has to leave the temporary directory before m_dir is destroyed
        // with the fixture's other members.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.path());
        // Recorded times count from the start of the recording. A clock that starts at 1000 shows
        // the difference: 1005 has to be recorded as 5.
        setMillis(1000);
    }

    void TearDown() override
    {
        std::filesystem::current_path(m_previous);
        g_clock.update();
        nettest::setClientVersion(0);
    }

    static void setMillis(int64_t millis) { g_clock.setMicros(millis * 1000); }

    // The logic thread's turn on the driven clock.
    static void turn()
    {
        // The first poll brings in what the connections have, the dispatcher runs the events, and
        // the second poll takes up what those events asked of a connection, so that it need not
        // wait for the next turn.
        Connection::poll();
        g_dispatcher.poll();
        Connection::poll();
    }

    // Moves the driven clock on a millisecond a turn.
    static void advance(int64_t millis)
    {
        // A turn for every millisecond lets a step run in the millisecond it is due, so a test can
        // tell 49 ms from 50. One large jump would run it late instead.
        for (int64_t i = 0; i < millis; ++i) {
            setMillis(g_clock.millis() + 1);
            turn();
        }
    }

    static bool connect(ProbeProtocol& protocol, const GameTestServer& server)
    {
        protocol.connect("127.0.0.1", server.port());
        // Waits for exactly 1, so the probe must not have connected before.
        return waitFor([&] { return protocol.connects == 1; });
    }

    static bool receive(ProbeProtocol& protocol, size_t count)
    {
        // At least count, since more than one body can arrive within a turn.
        return waitFor([&] { return protocol.bodies.size() >= count; });
    }

    // Turns of the real connections (the driven clock stays).
    static bool waitFor(const std::function<bool()>& condition)
    {
        // Measured in real time: the driven clock stands still here, so a deadline on it would not
        // come.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            turn();
            // Gives the test server time to act between two turns.
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    void writeRecord(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(m_dir.path() / "records");
        // The unnamed stream closes at the end of the statement, so the text is in the file before
        // a player opens it.
        std::ofstream(m_dir.path() / "records" / name) << text;
    }

    std::string readRecord(const std::string& name) { return readFile((m_dir.path() / "records" / name).string()); }

    // A probe playing the record; started on the driven clock.
    std::shared_ptr<ProbeProtocol> play(const std::string& name)
    {
        auto protocol = std::make_shared<ProbeProtocol>();
        // Playing starts here, so the record's times count from the present value of the driven
        // clock.
        protocol->playRecord(std::make_shared<PacketPlayer>(name));
        return protocol;
    }

    TempDir m_dir;
    std::filesystem::path m_previous;
};

TEST_F(PacketRecordTest, ARecordedSessionHoldsBodiesOnlyAtTheClocksTimesAfterTheLogin)
{
    // The peer reads the login, the two bytes and the empty body before it answers with two
    // frames. It then keeps the connection open until the client leaves, so no end of file mixes
    // in.
    GameTestServer server({1098, true, false, false, {}}, [&](GameTestConnection& peer) {
        for (int i = 0; i < 3; ++i)
            peer.readBody();
        peer.sendFrame(std::string("\x0a\x0b", 2));
        peer.sendFrame(std::string("\xff", 1));
        peer.waitForClose();
    });
    auto protocol = std::make_shared<ProbeProtocol>();
    protocol->enableChecksum();
    // The recording starts with the clock at 1000, so 1005 and 1042 below are written as 5 and 42.
    protocol->setRecorder(std::make_shared<PacketRecorder>("session/one.log"));
    ASSERT_TRUE(connect(*protocol, server));
    protocol->sendBytes("login");
    setMillis(1005);
    protocol->sendBytes(std::string("\x01\xa0", 2));
    protocol->sendBytes("");
    protocol->recv();
    // Set before the turns in receive, because a received line takes the time at which the body is
    // handled.
    setMillis(1042);
    ASSERT_TRUE(receive(*protocol, 2));
    // Gives up the last reference to the recorder, so that its file is finished before it is read.
    protocol->setRecorder(nullptr);
    protocol->disconnect();
    EXPECT_EQ(readRecord("session/one.log"), "> 5 01a0\n> 5 \n< 42 0a0b\n< 42 ff\n")
        << "the login is skipped; received lines carry no size or checksum";
}

// What is recorded is what the game protocol parsed: at 1405 without XTEA
// the first message starts with its padding count, which it reads itself.
TEST_F(PacketRecordTest, AReceivedLineHoldsWhatTheParserReadFromItsStart)
{
    nettest::setClientVersion(1405);
    GameTestServer server({1405, true, true, false, {}}, [&](GameTestConnection& peer) {
        peer.readLine();
        peer.sendFrame(std::string("\x0a\x0b\x0c", 3));
        peer.sendFrame(std::string("\x0d", 1));
        peer.waitForClose();
    });
    auto protocol = std::make_shared<ProbeProtocol>();
    protocol->enableChecksum();
    // Set before connecting, so that the world-name line is sent with a recorder in place and can
    // be seen to be left out.
    protocol->setRecorder(std::make_shared<PacketRecorder>("padding.log"));
    ASSERT_TRUE(connect(*protocol, server));
    // Has to come before recv, since it applies to the next message that is unframed.
    protocol->leavePaddingCount();
    protocol->recv();
    ASSERT_TRUE(receive(*protocol, 2));
    protocol->setRecorder(nullptr);
    protocol->disconnect();
    // 3 bytes and the count make 4, so 4 bytes of padding fill the block and the count is 4. The
    // padding itself is left out of this comparison.
    EXPECT_EQ(protocol->bodies[0].substr(0, 4), std::string("\x04\x0a\x0b\x0c", 4)) << "the padding count first";
    EXPECT_EQ(protocol->bodies[1], "\x0d");
    std::string expected;
    // The time is 0 in both lines because the clock is not moved in this test.
    for (const std::string& body : protocol->bodies)
        expected += "< 0 " + nettest::hex(body) + "\n";
    // hex puts blanks between the bytes and a record does not, so the blanks are taken out of both
    // texts.
    std::erase(expected, ' ');
    std::string recorded = readRecord("padding.log");
    std::erase(recorded, ' ');
    EXPECT_EQ(recorded, expected) << "the world-name line is not recorded";
}

TEST_F(PacketRecordTest, RefusedNamesRecordNothingAndCannotBePlayed)
{
    // The last name comes down to ../escape.log once a/.. is resolved, which a look at its first
    // part alone would not show.
    for (const std::string name : {"", "/tmp/escape.log", "../escape.log", "a/../../escape.log"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        {
            PacketRecorder recorder(name);
            InputMessage message;
            message.setBuffer("x");
            // A refused recorder can still be given packets; it must neither write them nor log
            // the refusal again, hence the count of 1 below.
            recorder.addInputPacket(message);
        }
        // Counted before the player is tried, so that nothing the player logs is included.
        EXPECT_EQ(log.count("refused record file name"), 1u) << log.text();
        EXPECT_THROW(PacketPlayer player(name), std::exception);
    }
    // The two places that ../escape.log would lead to, seen from the current directory and from
    // its records folder.
    EXPECT_FALSE(std::filesystem::exists(m_dir.path().parent_path() / "escape.log"));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "escape.log"));
}

TEST_F(PacketRecordTest, TheReplayDeliversAtTheRecordedTimesThenEndsWithEndOfFile)
{
    writeRecord("times.log", "< 0 01\n> 3 99\n< 10 02\n< 500 03\n");
    const auto protocol = play("times.log");
    EXPECT_EQ(protocol->connects, 1);
    advance(49);
    EXPECT_TRUE(protocol->bodies.empty()) << "the first step comes after 50 ms";
    // The first step comes 50 ms after the start and delivers what is due by then, so the records
    // of 0 and 10 ms both arrive at 1050. The sent line between them delivers nothing.
    advance(1);
    EXPECT_EQ(protocol->bodies, (std::vector<std::string>{"\x01", "\x02"}));
    EXPECT_EQ(protocol->times, (std::vector<int64_t>{1050, 1050}));
    // The next step waits for the next record, 500 - 50 = 450 ms, so 449 must bring nothing.
    advance(449);
    EXPECT_EQ(protocol->bodies.size(), 2u);
    advance(1);
    ASSERT_EQ(protocol->bodies.size(), 3u) << "in the step 450 ms later";
    EXPECT_EQ(protocol->bodies[2], "\x03");
    // The clock stays where it is: the end needs another turn but no more time.
    turn();
    ASSERT_EQ(protocol->errors.size(), 1u) << "the end follows the last record in the next turn";
    EXPECT_EQ(protocol->errors[0], asio::error::eof);
    advance(100);
    EXPECT_EQ(protocol->errors.size(), 1u);
}

// A handler that posts an event for a message, as the game protocol posts
// "onMapDescription", sees the session still open when that event runs.
TEST_F(PacketRecordTest, EventsTheLastRecordsPostRunBeforeTheEnd)
{
    // Posts an event from within the handler and notes how many errors had been reported by the
    // time that event ran.
    class PostingProbe : public ProbeProtocol
    {
    public:
        std::vector<size_t> errorsSeen;

    protected:
        void onRecv(const InputMessagePtr& message) override
        {
            ProbeProtocol::onRecv(message);
            // The size is read when the event runs, not when it is posted. The captured pointer
            // stays valid because the test holds the probe until after the turns.
            g_dispatcher.addEvent([this] { errorsSeen.push_back(errors.size()); });
        }
    };
    writeRecord("posting.log", "< 0 01\n< 0 02\n");
    const auto protocol = std::make_shared<PostingProbe>();
    protocol->playRecord(std::make_shared<PacketPlayer>("posting.log"));
    // The step at 50 ms delivers both records; the turns after it leave time for their events and
    // the end.
    advance(60);
    EXPECT_EQ(protocol->errorsSeen, (std::vector<size_t>{0, 0}));
    ASSERT_EQ(protocol->errors.size(), 1u);
    EXPECT_EQ(protocol->errors[0], asio::error::eof);
}

TEST_F(PacketRecordTest, ALateStepCatchesUpInFileOrder)
{
    writeRecord("late.log", "< 0 01\n< 200 02\n< 300 03\n");
    const auto protocol = play("late.log");
    advance(50);
    ASSERT_EQ(protocol->bodies.size(), 1u);
    // A single jump past 200 and 300 makes both records overdue at once. The first turn then
    // delivers them in file order and the second brings the end.
    setMillis(g_clock.millis() + 1000);
    turn();
    turn();
    EXPECT_EQ(protocol->bodies, (std::vector<std::string>{"\x01", "\x02", "\x03"}));
    EXPECT_EQ(protocol->errors.size(), 1u);
}

struct EmptyReplayCase
{
    std::string name;
    // Without a value no file is written at all, which is not the same as an empty one.
    std::optional<std::string> text;
};

class EmptyReplayTest : public PacketRecordTest, public ::testing::WithParamInterface<EmptyReplayCase>
{};

TEST_P(EmptyReplayTest, EndsAfterTheFirstStep)
{
    if (GetParam().text)
        writeRecord("empty.log", *GetParam().text);
    // A missing file does not make the player throw as a refused name does; the replay simply has
    // no records.
    const auto protocol = play("empty.log");
    advance(49);
    EXPECT_TRUE(protocol->errors.empty());
    advance(1);
    EXPECT_TRUE(protocol->bodies.empty());
    // As no record was delivered, the end comes in the step itself and needs no further turn.
    ASSERT_EQ(protocol->errors.size(), 1u);
    EXPECT_EQ(protocol->errors[0], asio::error::eof);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyReplayTest,
                         ::testing::Values(EmptyReplayCase{"NoFile", std::nullopt},
                                           EmptyReplayCase{"OnlySentLines", "> 0 0102\n> 20 03\n"}),
                         [](const ::testing::TestParamInfo<EmptyReplayCase>& info) { return info.param.name; });

struct LoadCase
{
    std::string name;
    std::string text;
    std::vector<std::string> bodies;
};

// Digits are read in pairs: 0a0 gives 0a and then 0 by itself, while zz has no valid digit and
// gives 00, and 1z gives 01. Where loading ends, the good line behind the fault is there to show
// that it is not read. The long record has two digits for each of MaxRecordSize + 1 bytes, one
// byte too many.
const std::vector<LoadCase> LoadCases{
    {"OddDigitsEndInAByteOfItsOwn", "< 0 0a0\n", {std::string("\x0a\x00", 2)}},
    {"BadDigitsGiveTheirValidPrefix", "< 0 zz1z\n", {std::string("\x00\x01", 2)}},
    {"UpperCaseDigitsRead", "< 0 FFaB\n", {"\xff\xab"}},
    {"TwoTokensAreAnEmptyRecord", "< 0\n< 1 05\n", {"", "\x05"}},
    {"UnknownDirectionsAreSkipped", "? 0 01\n< 1 02\n", {"\x02"}},
    {"AMalformedTimeEndsLoading", "< 0 01\n< soon 02\n< 2 03\n", {"\x01"}},
    {"AShortLineEndsLoading", "< 0 01\n<\n< 2 03\n", {"\x01"}},
    {"ARecordLongerThanAMessageEndsLoading",
     "< 0 01\n< 1 " + std::string(2 * (PacketPlayer::MaxRecordSize + 1), 'a') + "\n< 2 03\n",
     {"\x01"}},
};

class RecordLoadTest : public PacketRecordTest, public ::testing::WithParamInterface<LoadCase>
{};

TEST_P(RecordLoadTest, ReplaysTheRecordsReadBeforeAnyFault)
{
    writeRecord("load.log", GetParam().text);
    const auto protocol = play("load.log");
    // The first step, then the end in the turn after it.
    advance(51);
    EXPECT_EQ(protocol->bodies, GetParam().bodies);
    // A fault in the file brings no second error; the replay ends once, after the records read
    // before it.
    EXPECT_EQ(protocol->errors.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordLoadTest, ::testing::ValuesIn(LoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST_F(PacketRecordTest, TheLongestRecordAMessageHoldsIsReplayed)
{
    // Two digits make a byte, so this is exactly MaxRecordSize bytes, one less than the table's
    // record that ends loading.
    writeRecord("long.log", "< 0 " + std::string(2 * PacketPlayer::MaxRecordSize, 'b') + "\n");
    const auto protocol = play("long.log");
    advance(50);
    ASSERT_EQ(protocol->bodies.size(), 1u);
    EXPECT_EQ(protocol->bodies[0], std::string(PacketPlayer::MaxRecordSize, '\xbb'));
}

TEST_F(PacketRecordTest, ALogoutEndsTheReplayAtOnceAndOtherSendsGoNowhere)
{
    writeRecord("logout.log", "< 0 01\n< 100 02\n");
    const auto protocol = play("logout.log");
    advance(50);
    ASSERT_EQ(protocol->bodies.size(), 1u);
    // A first byte of 0x15 is not a logout, so the replay goes on and no end may come.
    protocol->sendBytes("\x15 hello");
    turn();
    EXPECT_TRUE(protocol->errors.empty());
    // 0x14 as the first byte ends the replay while the record of 100 ms is still 50 ms away.
    protocol->sendBytes("\x14");
    turn();
    ASSERT_EQ(protocol->errors.size(), 1u);
    EXPECT_EQ(protocol->errors[0], asio::error::eof);
    advance(100);
    EXPECT_EQ(protocol->bodies.size(), 1u) << "nothing after the logout";
    EXPECT_EQ(protocol->errors.size(), 1u);
}

// A recorded session plays back as it was received.
TEST_F(PacketRecordTest, WhatIsRecordedPlaysBackTheSame)
{
    {
        PacketRecorder recorder("round.log");
        for (const std::string& body : {std::string("\x0a\x00\x7f", 3), std::string("\xfe", 1)}) {
            InputMessage message;
            message.setBuffer(body);
            // Puts the message in the state in which a protocol receives it, with the whole body
            // unread.
            message.skipBytes(-static_cast<int>(body.size()));
            recorder.addInputPacket(message);
            // Moved on after the packet is added, so the first line has time 0 and the second has
            // 20.
            setMillis(g_clock.millis() + 20);
        }
    }
    // The recorder went out of scope above, so its file is complete. The zero byte inside the
    // first body must show up as 00 and not cut the line short.
    EXPECT_EQ(readRecord("round.log"), "< 0 0a007f\n< 20 fe\n");
    const auto protocol = play("round.log");
    // Both records, at 0 and 20 ms, are due by the step at 50 ms.
    advance(70);
    EXPECT_EQ(protocol->bodies, (std::vector<std::string>{std::string("\x0a\x00\x7f", 3), "\xfe"}));
}

} // namespace
