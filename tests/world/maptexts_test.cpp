// Texts over the map on a driven clock: bubbles by speaker and mode, their
// lines' lives and the push-out of the oldest, animated numbers that merge
// or stack, and the draw-dispatcher tasks that place and remove both.
#include <filesystem>

#include "common/logcapture.h"
#include "features/gameconfig.h"
#include "world/animatedtext.h"
#include "world/map.h"
#include "world/statictext.h"
#include "world/textsources.h"
#include "worldtest.h"

namespace {

constexpr int64_t Start = 1'000'000;
const Position Here(100, 100, 7);
const Position There(101, 100, 7);

// Drives the global map, clock, draw dispatcher and game config. Adding a text only queues its
// placement, so a test adds texts first and then calls at, which moves the clock and runs the
// queue.
class MapTextsTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // A static local is initialised once, so the global draw dispatcher is set up for the
        // first test of the process and not again for later ones.
        static const bool s_drawDispatcher = (g_drawDispatcher.init(), true);
        (void)s_drawDispatcher;
        setup(75);
        g_map.init();
        at(0);
    }
    void TearDown() override
    {
        // Far past the life of the texts here, so removals still waiting run now and not during a
        // later test, whose clock starts back at 0.
        at(100'000'000);
        g_clock.update();
        g_map.clean();
        g_drawDispatcher.poll();
        // Drops the lambdas a test installed, which may refer to its locals. The game config is
        // global too, so the next line loads 60 in place of this fixture's 75.
        g_textSources = {};
        setup(60);
        WorldTest::TearDown();
    }

    // The clock at `millis` after the start; due tasks of both dispatchers run.
    static void at(int64_t millis)
    {
        g_clock.setMicros((Start + millis) * 1000);
        // The draw dispatcher comes second, so a draw task queued by the first poll can still run
        // in the same call.
        g_dispatcher.poll();
        g_drawDispatcher.poll();
    }
    void setup(int perCharacter)
    {
        std::filesystem::create_directories(m_dir.file("data"));
        ::writeFile(m_dir.file("data/setup.kzml"),
                    "game\n  render\n    static-duration-per-character: " + std::to_string(perCharacter) +
                        "\n    min-static-text-duration: 3000\n    animated-text-duration: 1000\n");
        g_gameConfig.init();
    }

    static StaticTextPtr say(const std::string& name, uint8_t mode, const std::string& text)
    {
        auto bubble = std::make_shared<StaticText>();
        EXPECT_TRUE(bubble->addMessage(name, mode, text));
        return bubble;
    }
    static AnimatedTextPtr number(const std::string& text, int colour = 180)
    {
        return std::make_shared<AnimatedText>(text, colour);
    }
    static const std::vector<StaticTextPtr>& bubbles() { return g_map.getStaticTexts(); }
    static const std::vector<AnimatedTextPtr>& numbers() { return g_map.getAnimatedTexts(); }
};

TEST_F(MapTextsTest, OneSpeakerAndModeAtOnePositionShareABubble)
{
    g_map.addStaticText(say("Bob", 1, "hello"), Here);
    g_map.addStaticText(say("Bob", 1, "again"), Here);
    g_map.addStaticText(say("Bob", 3, "loud"), Here);   // another mode
    g_map.addStaticText(say("Ann", 1, "hi"), Here);     // another speaker
    g_map.addStaticText(say("Bob", 1, "there"), There); // another position
    // Placed only when the draw dispatcher runs.
    EXPECT_TRUE(bubbles().empty());
    g_drawDispatcher.poll();
    // "again" joins the first bubble as another line under the same heading, so five texts leave
    // four bubbles, in the order of their first placement.
    ASSERT_EQ(bubbles().size(), 4u);
    EXPECT_EQ(bubbles()[0]->getText(), "Bob says:\nhello\nagain");
    EXPECT_EQ(bubbles()[0]->getPosition(), Here);
    EXPECT_EQ(bubbles()[1]->getText(), "Bob yells:\nloud");
    EXPECT_EQ(bubbles()[2]->getText(), "Ann says:\nhi");
    EXPECT_EQ(bubbles()[3]->getPosition(), There);
}

TEST_F(MapTextsTest, TheModeGivesTheFirstLineAndColour)
{
    const struct
    {
        uint8_t mode;
        std::string text;
        Color color;
    } cases[] = {
        {1, "Bob says:\nhi", Color(239, 239, 0)},   {2, "Bob whispers:\nhi", Color(239, 239, 0)},
        {3, "Bob yells:\nhi", Color(239, 239, 0)},  {10, "Bob says:\nhi", Color(95, 247, 247)},
        {51, "Bob says:\nhi", Color(95, 247, 247)}, {9, "hi", Color(254, 101, 0)},
        {44, "hi", Color(254, 101, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.mode});
        const StaticTextPtr bubble = say("Bob", c.mode, "hi");
        EXPECT_EQ(bubble->getText(), c.text);
        EXPECT_EQ(bubble->getColor(), c.color);
    }
    LogCapture log;
    const StaticTextPtr odd = say("Bob", 7, "hi");
    EXPECT_EQ(odd->getText(), "hi");
    EXPECT_EQ(odd->getColor(), Color::white);
    EXPECT_EQ(log.count("WARNING: Unknown speak type: 7"), 1) << log.text();
}

TEST_F(MapTextsTest, ATwelfthLinePushesOutTheOldest)
{
    const StaticTextPtr bubble = say("Bob", 1, "line 1");
    for (int line = 2; line <= 12; ++line)
        EXPECT_TRUE(bubble->addMessage("Bob", 1, "line " + std::to_string(line)));
    EXPECT_EQ(bubble->getMessageCount(), StaticText::MaxMessages);
    EXPECT_EQ(bubble->getFirstMessage(), "line 2");
    EXPECT_FALSE(bubble->addMessage("Ann", 1, "no"));
    EXPECT_FALSE(bubble->addMessage("Bob", 2, "no"));
    EXPECT_EQ(bubble->getMessageCount(), StaticText::MaxMessages);
}

TEST_F(MapTextsTest, ALineLastsByItsLengthYelledTwiceAsLongOptimisedHalf)
{
    // Life is 75 ms a byte and at least 3000: 5 bytes give 375, raised to 3000, and 100 give 7500.
    // The doubling for a yell comes after the minimum, since 5 yelled bytes last 6000. Modes 35
    // and 43 double like 3. Optimising halves the result, so the last row is 3000 x 2 / 2.
    const struct
    {
        size_t bytes;
        uint8_t mode;
        bool optimising;
        int64_t life;
    } cases[] = {
        {5, 1, false, 3000}, {100, 1, false, 7500}, {5, 3, false, 6000},
        {100, 43, false, 15000}, {100, 1, true, 3750}, {5, 35, true, 3000},
    };
    int64_t now = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, mode " << int{c.mode});
        g_textSources.optimisation = [&c] { return c.optimising; };
        g_map.addStaticText(say("Bob", c.mode, std::string(c.bytes, 'a')), Here);
        at(now);
        ASSERT_EQ(bubbles().size(), 1u);
        at(now + c.life - 1);
        EXPECT_EQ(bubbles().size(), 1u);
        at(now + c.life);
        EXPECT_TRUE(bubbles().empty());
        // The next case starts where this one ended, so the clock only moves forward and the map
        // holds no bubble.
        now += c.life;
    }
}

TEST_F(MapTextsTest, EachLineExpiresAtItsOwnTimeAndTheBubbleRecomposes)
{
    g_map.addStaticText(say("Bob", 1, "first"), Here);
    // The first line is made and added at 0 but placed by this call, at 1000. It is still gone at
    // 3000, so a line's life does not start at its placement.
    at(1000);
    g_map.addStaticText(say("Bob", 1, "second"), Here);
    at(1000);
    ASSERT_EQ(bubbles().size(), 1u);
    const StaticTextPtr bubble = bubbles().front();
    EXPECT_EQ(bubble->getText(), "Bob says:\nfirst\nsecond");
    at(3000);
    EXPECT_EQ(bubble->getText(), "Bob says:\nsecond");
    at(3999);
    EXPECT_EQ(bubbles().size(), 1u);
    at(4000);
    EXPECT_TRUE(bubbles().empty());
}

TEST_F(MapTextsTest, PlainIntegersOfOneColourMergeWhileYoung)
{
    // A merge needs both texts to be whole integers, with an optional leading minus, and of the
    // same colour. An empty first text counts as 0. 2147483648 is one above the largest signed
    // 32-bit integer: it is refused as an input but may be the sum.
    const struct
    {
        std::string first;
        std::string second;
        int secondColour;
        int64_t after;
        std::string shown; // empty: no merge
    } cases[] = {
        {"120", "35", 180, 0, "155"},   {"-5", "7", 180, 100, "2"},     {"7", "-5", 180, 400, "2"},
        {"120", "35", 180, 401, ""},    {"120", "35", 30, 0, ""},       {"5-", "7", 180, 0, ""},
        {"7", "5-", 180, 0, ""},        {"12a", "3", 180, 0, ""},       {"--1", "3", 180, 0, ""},
        {"", "4", 180, 0, "4"},         {"2147483647", "1", 180, 0, "2147483648"},
        {"2147483648", "1", 180, 0, ""},
    };
    int64_t now = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " + " + c.second);
        g_map.addAnimatedText(number(c.first), Here);
        at(now);
        g_map.addAnimatedText(number(c.second, c.secondColour), Here);
        // The second text was added at now but is placed here, so the first one's age is taken at
        // placement: 400 ms still merges, 401 does not.
        at(now + c.after);
        if (c.shown.empty()) {
            ASSERT_EQ(numbers().size(), 2u);
            EXPECT_EQ(numbers()[0]->getText(), c.first);
            EXPECT_EQ(numbers()[1]->getText(), c.second);
        } else {
            ASSERT_EQ(numbers().size(), 1u);
            EXPECT_EQ(numbers()[0]->getText(), c.shown);
        }
        now += 10'000;
        at(now);
        EXPECT_TRUE(numbers().empty());
    }
}

TEST_F(MapTextsTest, ATextThatDoesNotMergeStacksUnderTheLastAtItsPosition)
{
    // None of these is a number, so nothing merges, and each lives 1000 ms, so all five are still
    // there at 500. Each is placed by the at call after it.
    g_map.addAnimatedText(number("hit"), Here);
    at(0);
    g_map.addAnimatedText(number("miss"), Here);
    at(100);
    g_map.addAnimatedText(number("block"), Here);
    at(200);
    g_map.addAnimatedText(number("late"), Here);
    at(500);
    g_map.addAnimatedText(number("elsewhere"), There);
    at(500);
    ASSERT_EQ(numbers().size(), 5u);
    // The first text at a position has no offset. A later one starts from the offset of the last
    // text there: block adds 7 to miss's 7 and stops at 12, and late keeps that 12 with nothing
    // added.
    EXPECT_EQ(numbers()[0]->getOffset(), Point(0, 0));
    // 12 - 100 x 48 / 1000 = 7.2.
    EXPECT_EQ(numbers()[1]->getOffset(), Point(0, 7));
    // 7 + 7, at most 12.
    EXPECT_EQ(numbers()[2]->getOffset(), Point(0, 12));
    // 300 ms after the last one: a quarter of the duration has passed.
    EXPECT_EQ(numbers()[3]->getOffset(), Point(0, 12));
    EXPECT_EQ(numbers()[4]->getOffset(), Point(0, 0));
    EXPECT_EQ(numbers()[4]->getPosition(), There);
}

TEST_F(MapTextsTest, AnAnimatedTextLeavesAfterItsDurationHalvedWhenOptimising)
{
    int64_t now = 0;
    for (const bool optimising : {false, true}) {
        SCOPED_TRACE(optimising);
        g_textSources.optimisation = [optimising] { return optimising; };
        const int64_t life = optimising ? 500 : 1000;
        g_map.addAnimatedText(number("9"), Here);
        at(now);
        ASSERT_EQ(numbers().size(), 1u);
        at(now + life - 1);
        EXPECT_EQ(numbers().size(), 1u);
        at(now + life);
        EXPECT_TRUE(numbers().empty());
        now += life;
    }
}

TEST_F(MapTextsTest, WithTextsOffNothingIsAddedNotEvenLater)
{
    g_textSources.drawingTexts = [] { return false; };
    g_map.addAnimatedText(number("9"), Here);
    g_map.addStaticText(say("Bob", 1, "hi"), Here);
    // Both additions and this poll happen with texts off. Clearing the source turns texts on
    // again, and the second poll shows that the two were dropped and not held back.
    at(0);
    g_textSources.drawingTexts = nullptr;
    at(10);
    EXPECT_TRUE(numbers().empty());
    EXPECT_TRUE(bubbles().empty());
}

TEST_F(MapTextsTest, CleaningRunsInOrderWithThePlacements)
{
    g_map.addAnimatedText(number("9"), Here);
    g_map.addStaticText(say("Bob", 1, "hi"), Here);
    // This waits in the same queue as the placements. If it ran at once, the 9 and Bob's bubble
    // would be placed after it and stay.
    g_map.cleanTexts();
    g_map.addStaticText(say("Ann", 1, "after"), Here);
    at(0);
    EXPECT_TRUE(numbers().empty());
    ASSERT_EQ(bubbles().size(), 1u);
    EXPECT_EQ(bubbles()[0]->getName(), "Ann");
}

TEST_F(MapTextsTest, ACleanedTileDropsItsPlainTextsOnly)
{
    LogCapture quiet; // mode 0 has no speech look
    g_map.addStaticText(say("", 0, "sign"), Here);
    g_map.addStaticText(say("Bob", 1, "hi"), Here);
    g_map.addStaticText(say("", 0, "other sign"), There);
    at(0);
    // Only the sign at this position goes: Bob's speech on the same tile and the sign next door
    // both stay.
    g_map.cleanTile(Here);
    at(0);
    ASSERT_EQ(bubbles().size(), 2u);
    EXPECT_EQ(bubbles()[0]->getName(), "Bob");
    EXPECT_EQ(bubbles()[1]->getPosition(), There);
}

TEST_F(MapTextsTest, RemovingATextKeepsTheOrderOfTheOthers)
{
    const AnimatedTextPtr texts[] = {number("a"), number("b"), number("c")};
    for (const auto& text : texts)
        g_map.addAnimatedText(text, Here);
    at(0);
    EXPECT_TRUE(g_map.removeAnimatedText(texts[1]));
    EXPECT_FALSE(g_map.removeAnimatedText(texts[1]));
    ASSERT_EQ(numbers().size(), 2u);
    EXPECT_EQ(numbers()[0], texts[0]);
    EXPECT_EQ(numbers()[1], texts[2]);
}

TEST_F(MapTextsTest, ACreaturesTextIsMadeOnFirstUseAndClearedToWhite)
{
    const CreaturePtr creature = Creature::create();
    EXPECT_EQ(creature->getText(), "");
    // Reading the text must not make a bubble; setText does. clearText then keeps that bubble and
    // resets its text and colour.
    EXPECT_FALSE(creature->getStaticText());
    creature->setText("asleep", Color::red);
    EXPECT_EQ(creature->getText(), "asleep");
    EXPECT_EQ(creature->getStaticText()->getColor(), Color::red);
    creature->clearText();
    EXPECT_EQ(creature->getText(), "");
    EXPECT_EQ(creature->getStaticText()->getColor(), Color::white);
}

} // namespace
