// The local player walking against the loopback server on a driven clock:
// steps shown ahead of the server and what confirms, replaces or drops
// them, the server's walk and attack cancels, and the auto walk with its
// path cut, resume and retries.
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "lua/luainterface.h"
#include "net/connection.h"
#include "wiretest.h"
#include "world/item.h"
#include "world/localplayer.h"
#include "world/map.h"
#include "world/tile.h"

namespace {

using namespace wiretypes;

constexpr uint32_t PlayerId = 7;
constexpr uint32_t Rat = 0x40000001;
const Position Start(100, 100, 7);
// At speed 1500 a step on the ground of speed 150 takes 100 ms.
constexpr uint16_t FastSpeed = 1500;
constexpr int StepMillis = 100;
// The ping answer the client sends closes what an action sent.
const std::string SentEnd = "1e";

// What the server thread and the test share.
struct Link
{
    std::mutex mutex;
    std::deque<std::string> toSend;
    std::vector<std::string> received;
    std::atomic<bool> stopping{false};
};

std::string repeated(const std::string& byte, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += (i ? " " : "") + byte;
    return out;
}

class WalkTest : public WireTest
{
protected:
    void TearDown() override
    {
        m_link->stopping = true;
        // A step running into the tear-down would outlive the thing types.
        if (m_player)
            m_player->stopWalk();
        m_player.reset();
        WireTest::TearDown();
        g_clock.update();
    }

    static std::string creatureRecord(uint32_t id, const std::string& name, uint16_t speed, uint8_t type = 0)
    {
        return "61 00 " + u32(0) + " " + u32(id) + fmt::format(" {:02x} ", type) + str(name) + " 64 02 01 01 02 03 04 00 d7 " + u16(speed) +
               " 00 00 01";
    }

    // Logs in; the server describes floor 7 around (100, 100, 7) as ground
    // with the player in its middle, then sends what the test hands it and
    // keeps what the client sends. From then on the clock is driven.
    void start(uint16_t speed = FastSpeed)
    {
        std::string area = "64 " + pos(100, 100, 7) + " ";
        for (int nx = 0; nx < 18; ++nx) {
            for (int ny = 0; ny < 14; ++ny) {
                area += u16(Ground) + (nx == 8 && ny == 6 ? " " + creatureRecord(PlayerId, "Bob", speed) : "");
                area += " 00 ff ";
            }
        }
        // Floors 6 to 0 are empty: 7 × 252 tiles in skips of at most 256.
        for (int left = 7 * 18 * 14; left > 0; left -= 256)
            area += fmt::format("{:02x} ff ", std::min(left, 256) - 1);
        m_area = area;
        g_game.enableFeature(GameFeatures::FeatureAccountNames);
        const auto link = m_link;
        m_server = std::make_unique<GameTestServer>(frameFormat(1098, false), [link, area](GameTestConnection& peer) {
            if (!receiveGameLogin(peer, {false, std::nullopt}))
                return;
            peer.sendFrame(gameBytes("0a 07 00 00 00 32 00 01 00 00"));
            peer.sendFrame(gameBytes("0f"));
            peer.sendFrame(gameBytes(area));
            while (!link->stopping) {
                std::deque<std::string> frames;
                {
                    std::lock_guard lock(link->mutex);
                    frames.swap(link->toSend);
                }
                for (const std::string& frame : frames)
                    peer.sendFrame(gameBytes(frame));
                if (peer.quietFor(2))
                    continue;
                const std::optional<std::string> body = peer.readBody();
                if (!body)
                    return;
                std::lock_guard lock(link->mutex);
                link->received.push_back(gameHex(*body));
            }
        });
        login(*m_server);
        ASSERT_TRUE(pollUntil([] {
            const LocalPlayerPtr& player = g_game.getLocalPlayer();
            return g_game.canPerformGameAction() && player && player->getConfirmedPosition() == Start;
        })) << events();
        m_player = g_game.getLocalPlayer();
        // The fight modes of the game start.
        sentNow();
        m_start = g_clock.millis() + 1000;
        at(0);
        run("events = {}");
    }

    // Drives the clock to `millis` past the start and runs what fell due.
    void at(int64_t millis)
    {
        m_now = millis;
        g_clock.setMicros((m_start + millis) * 1000);
        Connection::poll();
        g_dispatcher.poll();
    }

    // Polls connections and dispatcher, without moving the clock, until
    // the condition holds.
    static bool spin(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Connection::poll();
            g_dispatcher.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The server sends a message; returns once the client has read it.
    void deliver(const std::string& hex)
    {
        const uint32_t before = g_game.getRecivedPacketsCount();
        {
            std::lock_guard lock(m_link->mutex);
            m_link->toSend.push_back(hex);
        }
        ASSERT_TRUE(spin([before] { return g_game.getRecivedPacketsCount() > before; })) << hex;
    }

    // What the client has sent by now, "|" between two messages.
    std::string sentNow()
    {
        g_game.getProtocolGame()->sendPingBack();
        std::string out;
        const bool ended = spin([&] {
            std::lock_guard lock(m_link->mutex);
            auto& received = m_link->received;
            const auto end = std::find(received.begin(), received.end(), SentEnd);
            if (end == received.end())
                return false;
            for (auto it = received.begin(); it != end; ++it)
                out += (out.empty() ? "" : "|") + *it;
            received.erase(received.begin(), end + 1);
            return true;
        });
        EXPECT_TRUE(ended);
        return out;
    }

    // The next message the client sends, waiting for it (a path search
    // answers from the worker pool).
    std::string nextSent()
    {
        std::string out;
        EXPECT_TRUE(spin([&] {
            std::lock_guard lock(m_link->mutex);
            if (m_link->received.empty())
                return false;
            out = m_link->received.front();
            m_link->received.erase(m_link->received.begin());
            return true;
        }));
        return out;
    }

    static std::string autoWalkBody(const std::string& byte, size_t steps)
    {
        return gameHex(gameBytes(fmt::format("64 {:02x} ", steps) + repeated(byte, steps)));
    }

    // The server moves the player (or another creature) to a position.
    void move(uint32_t id, const Position& to) { deliver("6d ff ff " + u32(id) + " " + pos(to.x, to.y, to.z)); }

    // Runs the step that started now to its end.
    void endStep(int millis = StepMillis) { at(m_now + millis); }

    // Records a Lua event of the local player into the events list.
    void recordPlayerEvent(const std::string& field)
    {
        g_lua.evaluateExpression("function(self, ...) local parts = { '" + field +
                                 "' } for i = 1, select('#', ...) do parts[#parts + 1] = tostring(select(i, ...)) "
                                 "end events[#events + 1] = table.concat(parts, ' ') end");
        m_player->luaSetField(field);
        m_player->markLuaEvent(field);
    }

    std::shared_ptr<Link> m_link = std::make_shared<Link>();
    std::string m_area;
    LocalPlayerPtr m_player;
    int64_t m_start{0};
    int64_t m_now{0};
};

TEST_F(WalkTest, CanWalkCountsThePendingStepsAgainstTheWalkMaximum)
{
    struct Case
    {
        uint8_t maxSteps;
        // canWalk after each pre-walked step has ended.
        std::vector<bool> afterSteps;
    };
    const Case cases[] = {{0, {false}}, {1, {true, false}}, {2, {true, true, false}}};
    start();
    for (const Case& c : cases) {
        g_game.setWalkMaxSteps(c.maxSteps);
        Position confirmed = m_player->getConfirmedPosition();
        ASSERT_FALSE(m_player->isPreWalking());
        EXPECT_TRUE(m_player->canWalk()) << int(c.maxSteps);
        for (size_t i = 0; i < c.afterSteps.size(); ++i) {
            m_player->preWalk(Kvn::East);
            EXPECT_FALSE(m_player->canWalk()) << "in a predicted step, max " << int(c.maxSteps);
            endStep();
            EXPECT_EQ(m_player->canWalk(), c.afterSteps[i]) << "max " << int(c.maxSteps) << " after step " << i + 1;
        }
        // The server confirms each step; then the next may start.
        for (size_t i = 0; i < c.afterSteps.size(); ++i) {
            ++confirmed.x;
            move(PlayerId, confirmed);
        }
        EXPECT_FALSE(m_player->isPreWalking());
        EXPECT_FALSE(m_player->isWalking()) << "a confirmed step is not shown twice";
        EXPECT_TRUE(m_player->canWalk()) << int(c.maxSteps);
        EXPECT_EQ(sentNow(), "") << "pre-walking sends nothing itself";
    }
    // A lock holds unless ignored.
    m_player->lockWalk(250);
    EXPECT_FALSE(m_player->canWalk());
    EXPECT_TRUE(m_player->canWalk(true));
}

TEST_F(WalkTest, TheServersStepsConfirmOrReplaceThePredictionsAndATileHoldingThePlayerClearsThem)
{
    start();
    m_player->preWalk(Kvn::East);
    endStep();
    m_player->preWalk(Kvn::East);
    EXPECT_EQ(m_player->getPosition(), Position(102, 100, 7));
    EXPECT_EQ(m_player->getConfirmedPosition(), Start);
    EXPECT_EQ(tileThings(Start), "100 c7") << "the map keeps the confirmed position";

    // The oldest prediction confirmed: the running second step goes on.
    move(PlayerId, Position(101, 100, 7));
    EXPECT_EQ(m_player->getConfirmedPosition(), Position(101, 100, 7));
    EXPECT_EQ(m_player->getPosition(), Position(102, 100, 7));
    EXPECT_TRUE(m_player->isWalking());
    EXPECT_FALSE(m_player->isServerWalking());
    EXPECT_EQ(m_player->getLastStepToPosition(), Position(102, 100, 7));

    // Another step: every prediction goes and the server's step shows.
    move(PlayerId, Position(101, 101, 7));
    EXPECT_FALSE(m_player->isPreWalking());
    EXPECT_EQ(m_player->getPosition(), Position(101, 101, 7));
    EXPECT_TRUE(m_player->isServerWalking());
    EXPECT_EQ(m_player->getLastStepFromPosition(), Position(101, 100, 7));
    endStep();
    EXPECT_FALSE(m_player->isServerWalking());

    m_player->preWalk(Kvn::South);
    ASSERT_TRUE(m_player->isPreWalking());
    deliver("69 " + pos(101, 101, 7) + " " + u16(Ground) + " 63 00 " + u32(PlayerId) + " 02 00 00 ff");
    EXPECT_FALSE(m_player->isPreWalking());
    EXPECT_EQ(m_player->getPosition(), Position(101, 101, 7));
}

TEST_F(WalkTest, UnconfirmedStepsDropAfterTheStepTimeAndAMarginButNeverAfterASecond)
{
    struct Case
    {
        uint16_t speed;
        int dropsAfter;
    };
    // Speed 1500: 100 ms steps, dropped 200 ms on; speed 100: 1500 ms steps, capped.
    const Case cases[] = {{FastSpeed, 200}, {100, 1000}};
    start();
    for (const Case& c : cases) {
        m_player->setSpeed(c.speed);
        const int64_t from = m_now;
        m_player->preWalk(Kvn::North);
        at(from + c.dropsAfter - 1);
        EXPECT_TRUE(m_player->isPreWalking()) << c.speed;
        at(from + c.dropsAfter);
        EXPECT_FALSE(m_player->isPreWalking()) << c.speed;
        EXPECT_EQ(m_player->getPosition(), Start);
        at(from + 2000);
    }
}

TEST_F(WalkTest, TheMapUpdateLatencyRunsFromTheWalkOfAFirstPredictedStepAndDropsWithTheSteps)
{
    start();
    g_game.walk(Kvn::North);
    at(500);
    m_player->preWalk(Kvn::North);
    g_game.walk(Kvn::North);
    at(600);
    deliver(m_area);
    EXPECT_EQ(g_game.getMapUpdateLatency(), 100);
    m_player->preWalk(Kvn::North);
    at(600 + 2 * StepMillis);
    EXPECT_FALSE(m_player->isPreWalking());
    EXPECT_EQ(g_game.getMapUpdateLatency(), 0);
}

TEST_F(WalkTest, TheServersWalkCancelUndoesThePredictionsLocksAndTurnsThePlayer)
{
    struct Case
    {
        uint8_t direction;
        Kvn::Direction facing;
    };
    // 8 keeps the step's facing, and so does a byte past the directions.
    const Case cases[] = {{2, Kvn::South}, {8, Kvn::East}, {3, Kvn::West}, {200, Kvn::East}};
    start();
    recordPlayerEvent("onCancelWalk");
    for (const Case& c : cases) {
        run("events = {}");
        m_player->preWalk(Kvn::East);
        deliver(fmt::format("b5 {:02x}", c.direction));
        EXPECT_FALSE(m_player->isPreWalking());
        EXPECT_FALSE(m_player->isWalking());
        EXPECT_EQ(m_player->getPosition(), Start);
        EXPECT_EQ(m_player->getDirection(), c.facing) << int(c.direction);
        EXPECT_TRUE(m_player->isWalkLocked());
        EXPECT_EQ(events(), fmt::format("onCancelWalk {}", c.direction));
        at(m_now + 250);
        EXPECT_FALSE(m_player->isWalkLocked());
    }
    EXPECT_EQ(sentNow(), "") << "a cancel outside an auto walk sends nothing";
}

TEST_F(WalkTest, AnAutoWalkSendsAt127StepsAndSearchesOnWhereTheSentPartEnds)
{
    start();
    for (int x = 110; x <= 300; ++x)
        g_map.addThing(Item::create(Ground), Position(x, 100, 7));
    const Position destination(300, 100, 7);
    EXPECT_TRUE(m_player->autoWalk(Start));
    EXPECT_FALSE(m_player->isAutoWalking()) << "its own position starts nothing";

    recordPlayerEvent("onAutoWalkFail");
    EXPECT_TRUE(m_player->autoWalk(destination));
    EXPECT_TRUE(m_player->isAutoWalking());
    EXPECT_TRUE(m_player->isWalkLocked());
    EXPECT_EQ(nextSent(), autoWalkBody("01", 127));
    move(PlayerId, Position(227, 100, 7));
    EXPECT_EQ(nextSent(), autoWalkBody("01", 73)) << events();
    EXPECT_TRUE(m_player->isAutoWalking());
    move(PlayerId, destination);
    EXPECT_FALSE(m_player->isAutoWalking()) << "arrived";
    EXPECT_EQ(sentNow(), "");
}

TEST_F(WalkTest, APathFoundForAnOlderDestinationIsDropped)
{
    start();
    m_player->autoWalk(Position(104, 100, 7));
    m_player->autoWalk(Position(100, 103, 7));
    EXPECT_EQ(nextSent(), autoWalkBody("07", 3));
    // Both searches have answered by the ping's answer.
    pollFor(std::chrono::milliseconds(50));
    EXPECT_EQ(sentNow(), "");
}

TEST_F(WalkTest, AServerCancelDuringAnAutoWalkStopsAndSearchesAgainFourTimesThenGivesUp)
{
    start();
    recordPlayerEvent("onCancelWalk");
    const std::string path = autoWalkBody("01", 5);
    m_player->autoWalk(Position(105, 100, 7));
    ASSERT_EQ(nextSent(), path);
    for (int retry = 1; retry <= 4; ++retry) {
        deliver("b5 01");
        EXPECT_EQ(sentNow(), "69") << "stop, retry " << retry;
        const int64_t cancelled = m_now;
        at(cancelled + 199);
        EXPECT_EQ(sentNow(), "") << retry;
        at(cancelled + 200);
        EXPECT_EQ(nextSent(), path) << retry;
        EXPECT_TRUE(m_player->isAutoWalking());
    }
    EXPECT_EQ(events(), "");
    deliver("b5 01");
    EXPECT_EQ(sentNow(), "69");
    EXPECT_FALSE(m_player->isAutoWalking());
    EXPECT_EQ(events(), "onCancelWalk 1");
    at(m_now + 1000);
    EXPECT_EQ(sentNow(), "");
}

TEST_F(WalkTest, AServerStepResetsTheCancelRetries)
{
    start();
    const Position destination(105, 100, 7);
    m_player->autoWalk(destination);
    ASSERT_EQ(nextSent(), autoWalkBody("01", 5));
    for (int retry = 1; retry <= 4; ++retry) {
        deliver("b5 01");
        sentNow();
        at(m_now + 200);
        nextSent();
    }
    // One step taken: four more cancels may retry.
    move(PlayerId, Position(101, 100, 7));
    endStep();
    for (int retry = 1; retry <= 4; ++retry) {
        deliver("b5 01");
        EXPECT_EQ(sentNow(), "69");
        at(m_now + 200);
        EXPECT_EQ(nextSent(), autoWalkBody("01", 4)) << retry;
    }
}

TEST_F(WalkTest, TheAutoWalkOfTheGamePreWalksItsFirstStepOnlyFromTheNewestPrediction)
{
    start();
    m_player->preWalk(Kvn::East);
    endStep();
    // Not from where the prediction ends: no prediction added.
    g_game.autoWalk({Kvn::East, Kvn::East}, Start);
    EXPECT_EQ(m_player->getPosition(), Position(101, 100, 7));
    g_game.autoWalk({Kvn::East, Kvn::East}, Position(101, 100, 7));
    EXPECT_EQ(m_player->getPosition(), Position(102, 100, 7));
    EXPECT_TRUE(m_player->isWalking());
    EXPECT_EQ(sentNow(), "64 02 01 01|64 02 01 01");
}

TEST_F(WalkTest, AttackCancelsOfTheServerEndOnlyTheirOwnAttackAndTargetsStopTheAutoWalk)
{
    start();
    deliver("6a " + pos(103, 100, 7) + " " + creatureRecord(Rat, "rat", 220, 1));
    const CreaturePtr rat = g_map.getCreatureById(Rat);
    ASSERT_TRUE(rat);
    g_game.enableFeature(32);

    m_player->autoWalk(Position(105, 102, 7));
    nextSent();
    g_game.attack(rat);
    EXPECT_FALSE(m_player->isAutoWalking()) << "an attack ends the auto walk";
    EXPECT_EQ(sentNow(), "a1 " + gameHex(gameBytes(u32(Rat) + " " + u32(Rat))));

    deliver("a3 " + u32(Rat + 1));
    EXPECT_TRUE(g_game.isAttacking()) << "another attack's cancel";
    EXPECT_EQ(sentNow(), "");
    deliver("a3 " + u32(Rat));
    EXPECT_FALSE(g_game.isAttacking());
    EXPECT_EQ(sentNow(), "a1 " + gameHex(gameBytes(u32(0) + " " + u32(Rat))));
    g_game.attack(rat);
    sentNow();
    deliver("a3 " + u32(0));
    EXPECT_FALSE(g_game.isAttacking()) << "sequence 0 cancels any";
    sentNow();
    g_game.disableFeature(32);
    g_game.attack(rat);
    sentNow();
    deliver("a3");
    EXPECT_FALSE(g_game.isAttacking()) << "without the sequence";
    sentNow();

    // A follow stops it too; an auto walk that replaces the follow goes on.
    m_player->autoWalk(Position(105, 102, 7));
    nextSent();
    g_game.follow(rat);
    EXPECT_FALSE(m_player->isAutoWalking());
    sentNow();
    m_player->autoWalk(Position(105, 102, 7));
    EXPECT_EQ(nextSent(), "a2 " + gameHex(gameBytes(u32(0))));
    EXPECT_FALSE(g_game.isFollowing());
    EXPECT_TRUE(m_player->isAutoWalking());
    g_game.cancelAttackAndFollow();
    EXPECT_FALSE(m_player->isAutoWalking());
}

} // namespace

namespace {

TEST_F(WalkTest, ASearchThatFindsNothingFailsOutsideTheRetriesAndWaitsLongerWithinThem)
{
    start();
    recordPlayerEvent("onAutoWalkFail");
    const Position destination(105, 100, 7);
    const std::string rat = creatureRecord(Rat, "rat", 220, 1);
    // A creature on the destination: no way there.
    deliver("6a " + pos(105, 100, 7) + " " + rat);
    m_player->autoWalk(destination);
    EXPECT_EQ(sentNow(), "");
    EXPECT_EQ(events(), "onAutoWalkFail 4");
    EXPECT_FALSE(m_player->isAutoWalking());

    run("events = {}");
    move(Rat, Position(106, 101, 7));
    m_player->autoWalk(destination);
    ASSERT_EQ(nextSent(), autoWalkBody("01", 5));
    deliver("b5 01");
    EXPECT_EQ(sentNow(), "69");
    const int64_t cancelled = m_now;
    move(Rat, destination);
    // The first retry finds nothing: the next search follows 300 ms later.
    at(cancelled + 200);
    EXPECT_EQ(sentNow(), "");
    move(Rat, Position(106, 101, 7));
    at(cancelled + 499);
    EXPECT_EQ(sentNow(), "");
    at(cancelled + 500);
    EXPECT_EQ(nextSent(), autoWalkBody("01", 5));
    EXPECT_EQ(events(), "");
    EXPECT_TRUE(m_player->isAutoWalking());
}

} // namespace
