// The login message and the first messages of a connection, as the
// loopback game server receives and answers them.
#include <mutex>
#include <optional>

#include "common/logcapture.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "gamesessiontest.h"
#include "world/creaturewalkvalues.h"
#include "world/localplayer.h"

namespace {

using namespace std::chrono_literals;
using Features = GameFeatures;

// The login's account part with feature 2: "acc", "Bob", "pw12".
const std::string Credentials = "03 00 61 63 63 03 00 42 6f 62 04 00 70 77 31 32";
// The server's login message at 1098: player 7, beat 100, bugs reportable,
// and the two bytes of 1054 and 1058.
// With the speed formula's coefficients 857.36, 261.29 and -4795.01.
const std::string LoginAt1098 = "0a 07 00 00 00 64 00 02 e7 4e 01 80 02 10 66 00 80 02 f2 ae f8 7f 01 00 00";

// Joined with single spaces and none at either end, so a caller adds its own separator: zeros(3)
// is "00 00 00" and zeros(0) is "".
std::string zeros(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += i ? " 00" : "00";
    return text;
}

// Writes each word low byte first, the order in which the login carries it: 0x01020304 becomes 04
// 03 02 01. The cast keeps the lowest eight bits of each shifted word.
std::string keyHex(const std::array<uint32_t, 4>& key)
{
    std::string bytes;
    for (const uint32_t word : key)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(word >> (8 * i)));
    return gameHex(bytes);
}

// What the server side saw, read by the test thread.
struct Seen
{
    // The server's handler writes these fields while the test thread polls them, so access goes
    // through with() until the handler has made its last write.
    std::mutex mutex;
    std::optional<GameTestLogin> login;
    std::vector<std::string> bodies;
    bool quietBeforeChallenge{false};
    bool done{false};

    // Calls f with the lock held. The plain auto return type drops references, so a caller gets
    // its own copy and not a reference that outlives the lock.
    template<typename F>
    auto with(F&& f)
    {
        std::lock_guard lock(mutex);
        return f();
    }
};

using LoginTest = GameSessionTest;

TEST_F(LoginTest, At1098TheLoginCarriesKeyAndCredentialsUnderRsaAndLaterFramesUseTheKey)
{
    useVersion(1098, {Features::FeatureProtocolChecksum, Features::FeatureAccountNames, Features::FeatureLoginEncryption,
                      Features::FeatureContentRevision, Features::FeatureSpeedFormula});
    // Declared before the server so that it is destroyed after it, because the handler holds a
    // reference to it.
    Seen seen;
    GameTestServer server(frameFormat(1098, true), [&](GameTestConnection& peer) {
        const std::optional<GameTestLogin> login = receiveGameLogin(peer);
        seen.with([&] { seen.login = login; });
        // After a failed login done stays false, so the poll below runs to its limit and the
        // ASSERT ends the test before seen.login is dereferenced.
        if (!login)
            return;
        peer.sendFrame(gameBytes(LoginAt1098));
        peer.sendFrame(gameBytes("0f"));
        const std::optional<std::string> modes = peer.readBody();
        // Body and flag are set under one lock, so a poll that sees done also sees the body. A
        // missing body becomes "none", which fails the comparison instead of stalling the test.
        seen.with([&] {
            seen.bodies.push_back(modes ? gameHex(*modes) : "none");
            seen.done = true;
        });
        peer.waitForClose();
    });
    login(server);
    ASSERT_TRUE(pollUntil([&] { return seen.with([&] { return seen.done; }); }));

    // Read without the lock, since done is the handler's last write to seen.
    const GameTestLogin& login = *seen.login;
    // Opcode, OS 10, protocol 1098, content revision (no definitions loaded), then the block.
    EXPECT_EQ(gameHex(login.body.substr(0, 7)), "0a 0a 00 4a 04 00 00");
    // One opcode byte and three 16-bit fields make 7 bytes, with 1098 as 4a 04. The RSA block
    // behind them is 128 bytes.
    ASSERT_EQ(login.body.size(), 7u + 128);
    // The decrypted block adds up to 128 bytes: a zero, 16 of key, another zero, 16 of credentials
    // and 94 of zero padding.
    EXPECT_EQ(gameHex(login.secret), "00 " + keyHex(login.key) + " 00 " + Credentials + " " + zeros(94));
    // The key the server took out of the block must be the one the client goes on to use, or
    // neither side could read the other's later frames.
    const std::vector<uint32_t> clientKey = g_game.getProtocolGame()->getXteaKey();
    EXPECT_EQ(std::vector<uint32_t>(login.key.begin(), login.key.end()), clientKey);
    // Fight mode 2, chase 0, safe fight on, XTEA-protected with that key.
    EXPECT_EQ(seen.bodies, std::vector<std::string>{"a0 02 00 01"});
    EXPECT_EQ(events(), "onLogin|onEnterGame|onGameStart");
    EXPECT_EQ(g_game.getServerBeat(), 100);
    // Creatures step by the session's beat and formula.
    EXPECT_EQ(g_creatureWalkValues.serverBeat, 100);
    // Each coefficient is a count of decimals and a 32-bit number offset by 0x7fffffff. 02 e7 4e
    // 01 80 holds 0x80014ee7, which is 85736 above the offset, and two decimals make it 857.36.
    EXPECT_DOUBLE_EQ(g_creatureWalkValues.speedA, 857.36);
    EXPECT_DOUBLE_EQ(g_creatureWalkValues.speedB, 261.29);
    EXPECT_DOUBLE_EQ(g_creatureWalkValues.speedC, -4795.01);
    // The values are global and outlive the fixture's session, so they are put back for the tests
    // that follow.
    g_creatureWalkValues = {};
    EXPECT_TRUE(g_game.canReportBugs());
    EXPECT_TRUE(g_game.isOnline());
    EXPECT_EQ(g_game.getCharacterName(), "Bob");
    EXPECT_EQ(g_game.getWorldName(), "Valoria");
    ASSERT_TRUE(g_game.getLocalPlayer());
    EXPECT_EQ(g_game.getLocalPlayer()->getName(), "Bob");
    EXPECT_EQ(g_game.getLocalPlayer()->getId(), 7u);
}

TEST_F(LoginTest, WithoutEncryptionTheBlockIsPaddedButPlainAndTheChallengeWaitsForTheServer)
{
    struct Case
    {
        const char* name;
        std::vector<int> features;
        // Whether the server expects encryption, then the challenge it hands out, if there is one.
        GameTestLoginOptions options;
        // The block after opcode, OS and protocol version.
        std::string block;
    };
    // Both blocks fill 128 bytes: 1 + 16 + 111 without a challenge, and 1 + 16 + 5 + 106 with one.
    // The challenge's five bytes are 0x01020304, low byte first, and 0x2a.
    const Case cases[] = {
        {"no encryption", {Features::FeatureAccountNames}, {false, std::nullopt}, "00 " + Credentials + " " + zeros(111)},
        {"challenge", {Features::FeatureAccountNames, Features::FeatureChallengeOnLogin}, {false, GameTestChallenge{0x01020304, 0x2a}},
         "00 " + Credentials + " 04 03 02 01 2a " + zeros(106)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useVersion(1098, c.features);
        Seen seen;
        GameTestServer server(frameFormat(1098, false), [&](GameTestConnection& peer) {
            // Measured before receiveGameLogin is given the challenge, so a client that has to
            // wait for it is still silent here, while one without a challenge has already sent its
            // login.
            const bool quiet = peer.quietFor(300);
            const std::optional<GameTestLogin> login = receiveGameLogin(peer, c.options);
            seen.with([&] {
                seen.quietBeforeChallenge = quiet;
                seen.login = login;
            });
            peer.sendFrame(gameBytes("14 03 00 62 61 64"));
            peer.waitForClose();
        });
        login(server);
        // The handler sends this error after it has stored its results, so once the event shows up
        // they can be read without the lock.
        ASSERT_TRUE(pollUntil([] { return sawEvent("onLoginError bad"); }));
        ASSERT_TRUE(seen.login);
        EXPECT_EQ(gameHex(seen.login->body), "0a 0a 00 4a 04 " + c.block);
        // Without a challenge the login leaves at once.
        EXPECT_EQ(seen.quietBeforeChallenge, c.options.challenge.has_value());
        // Each case needs a fresh session and an empty event record. Ending on SetUp leaves the
        // fixture in the state its own final TearDown expects.
        TearDown();
        SetUp();
    }
}

TEST_F(LoginTest, AFirstMessageWhoseSizeFieldIsWrongIsDroppedAndNothingMoreIsRead)
{
    struct Case
    {
        const char* sizeField;
        bool parsed;
    };
    // The size covers the opcode, the 16-bit text length and three letters, 1 + 2 + 3 = 6. A field
    // of 5 is therefore one short.
    for (const Case c : {Case{"06 00", true}, Case{"05 00", false}}) {
        SCOPED_TRACE(c.sizeField);
        useVersion(1098, {Features::FeatureAccountNames, Features::FeatureMessageSizeCheck});
        GameTestServer server(frameFormat(1098, false), [&](GameTestConnection& peer) {
            receiveGameLogin(peer, {false, std::nullopt});
            peer.sendFrame(gameBytes(std::string(c.sizeField) + " 14 03 00 6f 6e 65"));
            // This frame has no size field, as only the first message is checked. It is well
            // formed, so its absence from the events shows that reading stopped after the bad
            // first one.
            peer.sendFrame(gameBytes("14 03 00 74 77 6f"));
            peer.waitForClose();
        });
        LogCapture log;
        login(server);
        if (c.parsed) {
            EXPECT_TRUE(pollUntil([] { return sawEvent("onLoginError two"); }));
            EXPECT_EQ(events(), "onLoginError one|onLoginError two");
        } else {
            // There is no event to wait for when nothing may happen, so the polls run for a fixed
            // time before the record is found empty.
            pollFor(300ms);
            EXPECT_EQ(events(), "");
        }
        EXPECT_EQ(log.count("invalid message size"), c.parsed ? 0u : 1u);
        TearDown();
        SetUp();
    }
}

// From 1405 every frame has a padding count: the first message's is read
// by the game protocol without XTEA and by the framing with it; neither
// eats a body byte.
TEST_F(LoginTest, From1405TheFirstMessageLosesOnlyItsPaddingCount)
{
    for (const bool xtea : {false, true}) {
        SCOPED_TRACE(xtea ? "XTEA" : "plain");
        if (xtea)
            useVersion(1405, {Features::FeatureProtocolChecksum, Features::FeatureAccountNames, Features::FeatureLoginEncryption});
        else
            useVersion(1405, {Features::FeatureProtocolChecksum, Features::FeatureAccountNames});
        GameTestServer server(frameFormat(1405, true), [&](GameTestConnection& peer) {
            if (!receiveGameLogin(peer, {xtea, std::nullopt}))
                return;
            // Taking one byte too many would eat the opcode 14 and make 03 the opcode, while
            // taking none would leave the padding count in its place. Either way "one" would not
            // arrive.
            peer.sendFrame(gameBytes("14 03 00 6f 6e 65"));
            peer.sendFrame(gameBytes("14 03 00 74 77 6f"));
            peer.waitForClose();
        });
        login(server);
        EXPECT_TRUE(pollUntil([] { return sawEvent("onLoginError two"); }));
        EXPECT_EQ(events(), "onLoginError one|onLoginError two");
        TearDown();
        SetUp();
    }
}

TEST_F(LoginTest, LoginRefusalsChangeNothing)
{
    useVersion(1098, {});
    // Undoes the version that useVersion has just set. The port passed below is in range, so the
    // version alone is the reason for the refusal.
    g_game.setProtocolVersion(0);
    EXPECT_THROW(
        {
            try {
                g_game.loginWorld("acc", "pw", "w", "127.0.0.1", 1, "Bob", "", "", "");
            } catch (const std::exception& e) {
                // The message is checked here and the exception thrown on, so that EXPECT_THROW
                // still sees it.
                EXPECT_STREQ(e.what(), "Must set a valid game protocol version before logging.");
                throw;
            }
        },
        std::exception);
    EXPECT_FALSE(g_game.getProtocolGame());

    g_game.setProtocolVersion(1098);
    // The values just outside 1 to 65535, and a negative one. A refused port must leave no
    // protocol object behind either.
    for (const int port : {0, 65536, -1}) {
        try {
            g_game.loginWorld("acc", "pw", "w", "127.0.0.1", port, "Bob", "", "", "");
            ADD_FAILURE() << "port " << port << " was taken";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), "Invalid world port " + std::to_string(port) + ".");
        }
    }
    EXPECT_FALSE(g_game.getProtocolGame());

    // This server accepts the connection and answers nothing, which keeps the client in its
    // logging-in state for the checks below.
    GameTestServer server(frameFormat(1098, false), [](GameTestConnection& peer) { peer.waitForClose(); });
    login(server);
    try {
        login(server);
        ADD_FAILURE() << "a second login went through";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Unable to login into a world while already online or logging.");
    }
    // The refused second login must leave the first as it was, still logging in and under the same
    // character.
    EXPECT_TRUE(g_game.isLogging());
    EXPECT_TRUE(g_game.isConnectionOk()) << "not connected yet counts as ok";
    EXPECT_EQ(g_game.getCharacterName(), "Bob");
    try {
        g_game.playRecord("records/any.record");
        ADD_FAILURE() << "a replay went through while logging in";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Unable to login into a world while already online or logging.");
    }
    // Once the login is cancelled the state no longer refuses a replay, so the next call gets as
    // far as the check of the path, which turns down "../".
    g_game.cancelLogin();
    EXPECT_FALSE(g_game.isLogging());
    try {
        g_game.playRecord("../any.record");
        ADD_FAILURE() << "a replay went through";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Invalid record file.");
    }
}

} // namespace

namespace {

using LoginHookTest = GameSessionTest;

TEST_F(LoginHookTest, ExtendedLoginDataIsAppendedOnlyWhenNotEmpty)
{
    for (const char* data : {"xy", ""}) {
        SCOPED_TRACE(data);
        useVersion(1098, {GameFeatures::FeatureAccountNames});
        run(std::string("function ProtocolGame.getLoginExtendedData() return '") + data + "' end");
        std::mutex mutex;
        std::optional<GameTestLogin> seen;
        GameTestServer server(frameFormat(1098, false), [&](GameTestConnection& peer) {
            const std::optional<GameTestLogin> login = receiveGameLogin(peer, {false, std::nullopt});
            std::lock_guard lock(mutex);
            seen = login;
        });
        login(server);
        ASSERT_TRUE(pollUntil([&] {
            std::lock_guard lock(mutex);
            return seen.has_value();
        }));
        const std::string extended = *data ? " 02 00 78 79" : "";
        // The extension is a string field of four bytes and comes out of the padding: 1 + 16 + 4 +
        // 107 = 128, against 1 + 16 + 111 without it.
        EXPECT_EQ(gameHex(seen->body), "0a 0a 00 4a 04 00 " + Credentials + extended + " " + zeros(*data ? 107 : 111));
        TearDown();
        SetUp();
    }
}

// From 1405 the challenge carries one more byte, which is skipped.
TEST_F(LoginHookTest, At1405TheChallengesExtraByteIsSkipped)
{
    useVersion(1405, {GameFeatures::FeatureProtocolChecksum, GameFeatures::FeatureAccountNames,
                      GameFeatures::FeatureChallengeOnLogin});
    std::mutex mutex;
    std::optional<GameTestLogin> seen;
    GameTestServer server(frameFormat(1405, true), [&](GameTestConnection& peer) {
        const std::optional<GameTestLogin> login = receiveGameLogin(peer, {false, GameTestChallenge{7, 9}});
        {
            std::lock_guard lock(mutex);
            seen = login;
        }
        peer.sendFrame(gameBytes("14 02 00 6f 6b"));
        peer.waitForClose();
    });
    login(server);
    ASSERT_TRUE(pollUntil([] { return sawEvent("onLoginError ok"); }));
    std::lock_guard lock(mutex);
    ASSERT_TRUE(seen);
    // Timestamp 7 and random byte 9 follow the credentials. The 00 after them is already padding,
    // so the skipped byte is not echoed.
    EXPECT_NE(gameHex(seen->body).find(Credentials + " 07 00 00 00 09 00"), std::string::npos) << gameHex(seen->body);
    EXPECT_EQ(seen->worldLine, "Valoria\n");
}

} // namespace

namespace {

using UnsendableLoginTest = GameSessionTest;

// An account name longer than a message string ends the session with an
// error instead of leaving it waiting for the server.
TEST_F(UnsendableLoginTest, ALoginThatCannotBeMadeEndsTheSessionWithAnError)
{
    useVersion(1098, {GameFeatures::FeatureAccountNames});
    GameTestServer server(frameFormat(1098, false), [](GameTestConnection& peer) { peer.waitForClose(); });
    LogCapture log;
    // 70000 characters are above the string limit of 65536, so building the message fails after
    // the connection is made, not in this call.
    g_game.loginWorld(std::string(70000, 'a'), "pw", "Valoria", "127.0.0.1", server.port(), "Bob", "", "", "");
    ASSERT_TRUE(pollUntil([] { return !g_game.getProtocolGame(); }));
    // rfind from position 0 is a prefix test: the error must be the first event, and its arguments
    // are left open.
    EXPECT_EQ(events().rfind("onConnectionError ", 0), 0u) << events();
    EXPECT_EQ(log.count("the login message cannot be made: string length > 65536"), 1u) << log.text();
}

} // namespace
