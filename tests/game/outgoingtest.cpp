/*
 * Plays scripted steps against a loopback server and compares the bodies the client sends with the
 * hex expected of them. The server callback starts the game and collects bodies, while the test
 * side logs in and performs the steps; both share a Received under its mutex. Because a ping
 * answer follows each action, the flat list of bodies can afterwards be cut back into one entry
 * per step.
 */
#include "outgoingtest.h"

#include <algorithm>
#include <mutex>

#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"

namespace {

const std::string StepEnd = "1e";

// The login message a server of this version sends: player id 7, beat 50,
// bug reports allowed, and the version's further flags (Exiva allowed).
std::string loginBody(uint16_t version)
{
    std::string body = "0a 07000000 3200 01";
    // The thresholds add up: version 1100 passes the first two and ends in "01 00 00", while 1281
    // ends in "01 00 00 01".
    if (version >= 1054)
        body += " 00";
    if (version >= 1058)
        body += " 00";
    if (version >= 1281)
        body += " 01";
    return body;
}

// Hex bodies written loosely ("96 01", "9601|1e") in the captured form.
std::string normalized(const std::string& expected)
{
    std::string result;
    size_t start = 0;
    // With <= an empty text still gets one pass and yields an empty result. For "9601|1e" the
    // passes start at 0 and 5, and the next start, 8, exceeds the size 7.
    while (start <= expected.size()) {
        const size_t end = std::min(expected.find('|', start), expected.size());
        result += (start ? "|" : "") + gameHex(gameBytes(expected.substr(start, end - start)));
        start = end + 1;
    }
    return result;
}

struct Received
{
    std::mutex mutex;
    std::vector<std::string> bodies;
    bool done{false};
};

}

void OutgoingTest::play(uint16_t version, const std::vector<int>& features, const std::vector<OutgoingStep>& steps,
                        const std::vector<std::string>& afterStart, const std::function<void()>& setup)
{
    // From 1200 on the frames are numbered, which the checksum feature
    // asks for.
    const bool numbered = version >= 1200;
    useVersion(version, {GameFeatures::FeatureAccountNames});
    if (numbered)
        g_game.enableFeature(GameFeatures::FeatureProtocolChecksum);
    for (const int feature : features)
        g_game.enableFeature(feature);
    Received received;
    GameTestServer server(frameFormat(version, numbered), [&](GameTestConnection& peer) {
        if (receiveGameLogin(peer, {false, std::nullopt})) {
            peer.sendFrame(gameBytes(loginBody(version)));
            peer.sendFrame(gameBytes("0f"));
            for (const std::string& frame : afterStart)
                peer.sendFrame(gameBytes(frame));
            // The fight modes of the game start.
            if (peer.readBody()) {
                size_t ends = 0;
                // Counts step ends, not bodies, since a step may send none or several. A step must
                // therefore not send a bare 1e itself.
                while (ends < steps.size()) {
                    const std::optional<std::string> body = peer.readBody();
                    if (!body)
                        break;
                    const std::string hex = gameHex(*body);
                    ends += hex == StepEnd;
                    std::lock_guard lock(received.mutex);
                    received.bodies.push_back(hex);
                }
                for (const std::string& frame : m_closingFrames)
                    peer.sendFrame(gameBytes(frame));
            }
        }
        // Reached on a refused login or an early disconnect too, so the wait in play() finishes.
        std::lock_guard lock(received.mutex);
        received.done = true;
    });
    login(server);
    ASSERT_TRUE(pollUntil([] { return g_game.canPerformGameAction(); })) << events();
    pollFor(std::chrono::milliseconds(20));
    if (setup)
        setup();
    for (const OutgoingStep& step : steps) {
        step.action();
        g_game.getProtocolGame()->sendPingBack();
    }
    ASSERT_TRUE(pollUntil([&] {
        std::lock_guard lock(received.mutex);
        return received.done;
    }));
    // The server's close ends the session.
    ASSERT_TRUE(pollUntil([] { return !g_game.isOnline(); }));

    // Each end mark opens a further entry, so the bodies 9601, 1e, 1e give "9601", "" and a
    // surplus "" that pop_back removes.
    m_sent.assign(1, "");
    for (const std::string& body : received.bodies) {
        if (body == StepEnd) {
            m_sent.emplace_back();
            continue;
        }
        std::string& sent = m_sent.back();
        sent += (sent.empty() ? "" : "|") + body;
    }
    m_sent.pop_back();
    // A connection that broke early leaves fewer entries; stopping here keeps the index below in
    // range.
    ASSERT_EQ(m_sent.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(m_sent[i], normalized(steps[i].expected)) << steps[i].name;
}
