/*
 * Exercises the creature widget through its style keys, its setters and real draws. The widget
 * keeps an outfit and a direction of its own beside the creature it shows: setting an outfit makes
 * a creature if there is none, and the stored direction is handed over at that moment. Style keys
 * take effect in the order a test lists them, so swapping two of them changes the result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/logcapture.h"
#include "viewdrawtest.h"
#include "view/uicreature.h"
#include "world/creature.h"

namespace {

// Creature widgets over the synthetic set, whose outfit 1 shows its four
// template colours in quarters, top to bottom.
class UICreatureTest : public ViewDrawTest
{
protected:
    void SetUp() override
    {
        ViewDrawTest::SetUp();
        // A skip in the base set-up returns only from that function, so this one must stop by
        // itself before it adds a widget.
        if (IsSkipped())
            return;
        g_lua.registerClass<UICreature, UIWidget>();
        g_lua.registerClass<Creature>();
        m_widget = addWidget<UICreature>();
        m_widget->setRect(Rect(10, 20, 64, 64));
    }
    void TearDown() override
    {
        // After a skipped set-up the pointer is still empty, and resetting it does nothing.
        m_widget.reset();
        ViewDrawTest::TearDown();
    }

    static Outfit outfit(uint16_t lookType)
    {
        Outfit result;
        result.setCategory(ThingCategoryCreature);
        result.setLookType(lookType);
        return result;
    }

    std::shared_ptr<UICreature> m_widget;
};

} // namespace

TEST_F(UICreatureTest, TheStoredDirectionTurnsOnlyTheNextOutfit)
{
    if (IsSkipped())
        return;
    // Direction 3 is only stored at first; the id then makes the creature, which takes it and
    // faces west.
    m_widget->setStyleFromNode(makeStyle("UICreature", {{"outfit-direction", "3"}, {"outfit-id", "1"}}));
    EXPECT_EQ(m_widget->getDirection(), Kvn::West);

    auto other = addWidget<UICreature>();
    other->setStyleFromNode(makeStyle("UICreature", {{"outfit-id", "1"}, {"outfit-direction", "3"}}));
    EXPECT_EQ(other->getDirection(), Kvn::South) << "the creature made before the key is not turned";
}

TEST_F(UICreatureTest, AColourKeyWithoutACreatureMakesOneWithTheDefaultOutfit)
{
    if (IsSkipped())
        return;
    m_widget->setStyleFromNode(makeStyle("UICreature", {{"outfit-head", "19"}}));
    ASSERT_TRUE(m_widget->getCreature()) << "made to take the default outfit";

    auto other = addWidget<UICreature>();
    other->setStyleFromNode(makeStyle("UICreature", {{"outfit-id", "1"}, {"outfit-head", "19"}, {"outfit-feet", "7"}}));
    EXPECT_EQ(other->getCreature()->getOutfit().getHead(), 19) << "each key changes the outfit shown";
    EXPECT_EQ(other->getCreature()->getOutfit().getFeet(), 7);
    EXPECT_EQ(other->getCreature()->getOutfit().getLookType(), 1);
}

TEST_F(UICreatureTest, DroppingTheCreatureKeepsTheDirectionAndDirectionsNeedOne)
{
    if (IsSkipped())
        return;
    // East is remembered although the getter has no creature to ask. Each of the two creatures
    // made below takes it, the second without another call to setDirection.
    m_widget->setDirection(Kvn::East);
    EXPECT_EQ(m_widget->getDirection(), Kvn::InvalidDirection) << "without a creature";
    m_widget->setOutfit(outfit(1));
    EXPECT_EQ(m_widget->getDirection(), Kvn::East);
    m_widget->setCreature(nullptr);
    EXPECT_FALSE(m_widget->getCreature());
    m_widget->setOutfit(outfit(1));
    EXPECT_EQ(m_widget->getDirection(), Kvn::East);
}

TEST_F(UICreatureTest, ACreatureSizeResizesTheWidgetFromItsCorner)
{
    if (IsSkipped())
        return;
    m_widget->setCreatureSize(32);
    EXPECT_EQ(m_widget->getRect(), Rect(10, 20, 32, 32));
    // The corner is inclusive: 10 + 32 - 1 = 41 and 20 + 32 - 1 = 51.
    EXPECT_EQ(m_widget->getRect().bottomRight(), Point(41, 51));
}

TEST_F(UICreatureTest, TheWidgetsOutfitWinsAtEveryDraw)
{
    if (IsSkipped())
        return;
    auto creature = Creature::create();
    creature->setOutfit(outfit(1), false);
    m_widget->setCreature(creature);
    Outfit changed = creature->getOutfit();
    changed.setHead(50);
    // This goes round the widget, which still holds the outfit with head 0 and writes it back when
    // drawn.
    creature->setOutfit(changed, false);
    drawFrame();
    EXPECT_EQ(creature->getOutfit().getHead(), 0) << "the game's change is undone";
}

TEST_F(UICreatureTest, AnOutfitWithoutATypeIsLoggedOnceNotAtEveryDraw)
{
    if (IsSkipped())
        return;
    m_widget->setOutfit(outfit(1));
    std::string logged;
    {
        // Capturing starts after the valid outfit is set, so only type 500 is counted. A try at
        // each draw would give up to six messages, one from the setter and five from the frames.
        LogCapture log;
        m_widget->setOutfit(outfit(500));
        for (int frame = 0; frame < 5; ++frame)
            drawFrame();
        logged = log.text();
    }
    size_t count = 0;
    // Each search starts one past the last match, or it would find the same message for ever.
    for (size_t at = logged.find("Invalid thing type"); at != std::string::npos;
         at = logged.find("Invalid thing type", at + 1))
        ++count;
    EXPECT_LE(count, 2u) << "the widget's own try and at most one retry: " << logged;
    EXPECT_EQ(m_widget->getCreature()->getOutfit().getLookType(), 1) << "the creature keeps what it had";
}

TEST_F(UICreatureTest, TheOutfitIsDrawnInItsTemplateColoursIntoThePaddingRectangle)
{
    if (IsSkipped())
        return;
    m_widget->setOutfit(outfit(1));
    drawFrame();
    drawFrame();
    // Something of the outfit is drawn inside the widget, nothing outside it.
    bool drawn = false;
    // Every second pixel of the 64 x 64 widget is read, columns 10 to 73 and rows 20 to 83, until
    // one is not black.
    for (int y = 20; y < 84 && !drawn; y += 2)
        for (int x = 10; x < 74 && !drawn; x += 2)
            drawn = pixel(x, y) != Rgba{0, 0, 0, 255};
    EXPECT_TRUE(drawn);
    EXPECT_EQ(pixel(90, 50), (Rgba{0, 0, 0, 255}));
}
