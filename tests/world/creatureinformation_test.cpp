// Names, bars and icons over creatures, read back from the queued commands
// of the creature-information pool.
#include <functional>
#include <vector>

#include "overlaydrawtest.h"
#include "world/creature.h"
#include "world/mapviewinformation.h"
#include "world/worldlookups.h"

namespace {

using namespace poolquads;

const Color Black(0, 0, 0);
const Color Grey(96, 96, 96);
const Position Camera(100, 100, 7);

// One creature stands on the camera's own square of a hand-made view. A test changes the creature,
// draws its information at a chosen pixel and inspects the quads that the draw queued, so the map
// position and the drawing position are set independently.
class CreatureInformationTest : public OverlayDrawTest
{
protected:
    void SetUp() override
    {
        OverlayDrawTest::SetUp();
        // The base set-up can skip or fail, and that does not end this function by itself. gtest
        // still calls TearDown afterwards, which copes because resetting a null pointer does
        // nothing.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_view.rect = Rect(0, 0, 480, 352);
        m_view.camera = Camera;
        // Trimmed as in the box cases below, left 8 and right 9 leave columns 93 to 107. That is
        // 15 squares of 32 pixels, the 480 of the rectangle above, so the two have to change
        // together.
        m_view.awareRange = AwareRange{8, 6, 9, 7};
        m_creature = Creature::create();
        m_creature->setName("Rat");
        m_creature->setHealthPercent(100);
        m_creature->setPosition(Camera);
    }
    void TearDown() override
    {
        // Releases the creature while the base fixture is still up. As a member it would otherwise
        // live on until the fixture's destructor, after the base has been torn down.
        m_creature.reset();
        OverlayDrawTest::TearDown();
    }

    std::vector<Quad> draw(const Point& dest, uint32_t flags)
    {
        return record(DrawPoolType::CREATURE_INFORMATION, [&] { m_creature->drawInformation(m_view, dest, flags); });
    }

    MapViewInformation m_view;
    CreaturePtr m_creature;
};

// InformationAlways draws nothing by itself, as the "all off" case shows; the other two flags
// choose the parts.
constexpr uint32_t NamesAndBars = Creature::InformationAlways | Creature::InformationName | Creature::InformationHealthBar;

TEST_F(CreatureInformationTest, ANameAtTheTopIsClampedAndPushesTheBarBelowIt)
{
    // The name and the health fill share this colour. glyphBox finds the text by it and filled
    // finds the plain rectangle, so the two can be checked apart.
    const Color Lime = m_creature->getInformationColor();
    // The anchor lies 2 pixels above the view: the name would start at -14.
    const std::vector<Quad> quads = draw(Point(0, 0), NamesAndBars);
    const Rect name = glyphBox(quads, Lime);
    ASSERT_TRUE(name.isValid());
    EXPECT_EQ(name.top(), 0);
    const auto bars = filled(quads, Black);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].rect, Rect(0, 12, 31, 4)) << "bound to the left edge, 12 pixels below the name's top";
    const auto health = filled(quads, Lime);
    ASSERT_EQ(health.size(), 1u);
    // The fill leaves one black pixel on every side of the bar: 31 - 2 = 29 wide and 4 - 2 = 2
    // high at full health.
    EXPECT_EQ(health[0].rect, Rect(1, 13, 29, 2));

    // In the middle of the view the bar lies 12 pixels above the anchor.
    const std::vector<Quad> middle = draw(Point(200, 200), NamesAndBars);
    ASSERT_EQ(filled(middle, Black).size(), 1u);
    EXPECT_EQ(filled(middle, Black)[0].rect, Rect(200, 198, 31, 4));
    EXPECT_EQ(glyphBox(middle, Lime).top(), 198 - 12);
}

TEST_F(CreatureInformationTest, ACoveredCreaturesNameAndBarAreGrey)
{
    m_creature->setCovered(true);
    m_creature->setHealthPercent(50);
    // The getter still gives the creature's own colour while it is covered. Grey replaces it in
    // the draw, which is why both colours are looked up.
    const Color own = m_creature->getInformationColor();
    const std::vector<Quad> quads = draw(Point(200, 200), NamesAndBars);
    EXPECT_TRUE(glyphBox(quads, Grey).isValid());
    EXPECT_FALSE(glyphBox(quads, own).isValid());
    const auto health = filled(quads, Grey);
    ASSERT_EQ(health.size(), 1u);
    EXPECT_EQ(health[0].rect.width(), 14) << "29 x 50 %";
}

// Every case draws at pixel (200, 200), well inside the view, so a missing bar comes from the
// flags, the health or the creature's map position and not from the pixel.
TEST_F(CreatureInformationTest, WhatIsShownFollowsTheFlagsHealthAndTheBox)
{
    const struct
    {
        const char* name;
        std::function<void(Creature&)> set;
        uint32_t flags;
        size_t bars;
        bool name_;
    } cases[] = {
        {"names and bars", [](Creature&) {}, NamesAndBars, 1, true},
        {"bars only", [](Creature&) {}, Creature::InformationAlways | Creature::InformationHealthBar, 1, false},
        {"all off", [](Creature&) {}, Creature::InformationAlways, 0, false},
        {"dead", [](Creature& c) { c.setHealthPercent(0); }, NamesAndBars, 0, false},
        {"another floor", [](Creature& c) { c.setPosition(Position(100, 100, 6)); }, NamesAndBars, 0, false},
        // The box: camera.x - (left - 1) .. camera.x + (right - 2).
        {"last column", [](Creature& c) { c.setPosition(Position(100 + 9 - 2, 100, 7)); }, NamesAndBars, 1, true},
        {"one beyond", [](Creature& c) { c.setPosition(Position(100 + 9 - 1, 100, 7)); }, NamesAndBars, 0, false},
        {"first column", [](Creature& c) { c.setPosition(Position(100 - 7, 100, 7)); }, NamesAndBars, 1, true},
        {"left of it", [](Creature& c) { c.setPosition(Position(100 - 8, 100, 7)); }, NamesAndBars, 0, false},
        {"below it", [](Creature& c) { c.setPosition(Position(100, 100 + 6, 7)); }, NamesAndBars, 0, false},
    };
    // One creature serves all cases, so health and position are restored first; otherwise the dead
    // case would empty the ones after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_creature->setHealthPercent(100);
        m_creature->setPosition(Camera);
        // Read at full health, before the case applies its change. The cases that expect a name
        // leave the health alone, so the colour still fits them.
        const Color fill = m_creature->getInformationColor();
        c.set(*m_creature);
        const std::vector<Quad> quads = draw(Point(200, 200), c.flags);
        EXPECT_EQ(filled(quads, Black).size(), c.bars);
        EXPECT_EQ(glyphBox(quads, fill).isValid(), c.name_);
    }
}

TEST_F(CreatureInformationTest, AtAnotherInformationScaleNothingIsClamped)
{
    // The anchor is divided by the scale but the bar's half width of 15.5 is not, so the left edge
    // is 8 - 15.5 = -7.5, cut to -7.
    g_textSources.creatureInformationScale = [] { return 2.0f; };
    const std::vector<Quad> quads = draw(Point(0, 0), NamesAndBars);
    const auto bars = filled(quads, Black);
    ASSERT_EQ(bars.size(), 1u);
    // (16, -2) halved is (8, -1): the bar starts left of the view.
    EXPECT_EQ(bars[0].rect.left(), static_cast<int>(8 - 15.5));
    EXPECT_LT(glyphBox(quads, m_creature->getInformationColor()).top(), 0);
}

TEST_F(CreatureInformationTest, ListedIconsStand14PixelsApartWithTheirCounts)
{
    g_gameFeatures.setClientVersion(1281);
    // Both calls pass the same texture and clip, yet the second adds an entry instead of replacing
    // the first. A count of 0 draws no number.
    m_creature->setIconsTexture("/icon.png", Rect(0, 0, 10, 8), 0);
    m_creature->setIconsTexture("/icon.png", Rect(0, 0, 10, 8), 3);
    const std::vector<Quad> quads = draw(Point(200, 200), NamesAndBars);
    const auto bars = filled(quads, Black);
    ASSERT_EQ(bars.size(), 1u);
    const Rect& bar = bars[0].rect;
    // With the bar at (200, 198) this is 227.5, cut to 227, and the icons are expected at y 203
    // and 217.
    const int x = static_cast<int>(bar.left() + 15.5f + 12);
    std::vector<Rect> icons;
    std::vector<Rect> glyphs;
    // Icons are told from text by their size of 10 x 8. Of the remaining quads, those right of 237
    // belong to a count; the letters of the name fall left of that and are ignored.
    for (const Quad& quad : textured(quads)) {
        if (quad.rect.size() == Size(10, 8))
            icons.push_back(quad.rect);
        else if (quad.rect.left() > x + 10)
            glyphs.push_back(quad.rect);
    }
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0], Rect(x, bar.top() + 5, 10, 8));
    EXPECT_EQ(icons[1], Rect(x, bar.top() + 5 + 14, 10, 8));
    // Only the second icon has a number, right of it and centred on it.
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].left(), icons[1].right() + 2);
    EXPECT_GE(glyphs[0].top(), icons[1].top() - 1);
    EXPECT_LE(glyphs[0].bottom(), icons[1].bottom() + 1);
}

} // namespace

namespace {

TEST(CreatureTypingTest, SendTypingAsksTheGameWithTheCreaturesFlag)
{
    std::vector<bool> sent;
    // The callback refers to the local list while g_worldLookups outlives this test, so it has to
    // be cleared before the list goes.
    g_worldLookups.typing = [&](bool typing) { sent.push_back(typing); };
    const CreaturePtr creature = Creature::create();
    creature->sendTyping();
    // Changing the flag sends nothing by itself; the next sendTyping carries it.
    creature->setTyping(true);
    creature->sendTyping();
    g_worldLookups.typing = nullptr;
    // Without a callback, sending does nothing and the list keeps its two entries.
    creature->sendTyping();
    EXPECT_EQ(sent, (std::vector<bool>{false, true}));
}

} // namespace
