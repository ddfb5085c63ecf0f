/*
 * Checks what a paperdoll puts into the foreground draw pool: the drawing order within a
 * creature's list, the colours of the masks, opacity, scaling and the cases that draw nothing. A
 * test builds its dolls with paperdoll() and draws them inside record(), which runs the draw for
 * two frames and returns the rectangles of the second. Where only the figure itself matters,
 * bodies() then keeps the rectangles in normal composition. Dolls are told apart in a recording by
 * their horizontal offset, since they share one outfit.
 */
#include <vector>

#include "poolrecording.h"
#include "things/thingdrawtest.h"
#include "world/creature.h"
#include "world/outfit.h"
#include "world/paperdoll.h"
#include "world/paperdolllist.h"
#include "worldtest.h"

namespace {

// Paperdolls of the synthetic outfit recorded into the interface pool, read
// back as the rectangles the main thread takes over.
class PaperdollDrawBase : public ThingDrawBase
{
protected:
    void SetUp() override
    {
        ThingDrawBase::SetUp();
        initDispatcherOnce();
        m_owner = std::make_shared<Creature>();
    }
    void TearDown() override
    {
        // The owner goes before the dispatcher is polled, so that anything its release may have
        // queued still runs while the base fixture's set-up stands.
        m_owner.reset();
        g_dispatcher.poll();
        ThingDrawBase::TearDown();
    }

    // The offset is negated on its way in: an offsetX of 100 is stored as -100, and the body then
    // lies 100 to the right of one with offset 0. The cast keeps the value in the int16_t range.
    PaperdollPtr paperdoll(uint16_t id, uint8_t priority, int offsetX)
    {
        auto doll = std::make_shared<Paperdoll>(id, assetgen::SyntheticSet::Outfit);
        doll->setThingType(g_things.getThingType(assetgen::SyntheticSet::Outfit, ThingCategoryCreature));
        doll->setPriority(priority);
        doll->setOffset(static_cast<int16_t>(-offsetX), 0);
        return doll;
    }

    static std::vector<Recorded> record(const std::function<void()>& draw, float scale = 1.f)
    {
        return recordForeground(draw, scale);
    }
    static std::vector<Recorded> bodies(const std::vector<Recorded>& recorded) { return recordedBodies(recorded); }

    CreaturePtr m_owner;
};

using PaperdollDrawTest = WithDrawPools<PaperdollDrawBase, DrawPoolType::FOREGROUND>;

} // namespace

TEST_F(PaperdollDrawTest, PaperdollsAreDrawnByPriorityThenInAttachOrder)
{
    // The doll with priority 1 is attached last yet must come out first; A and B share priority 2
    // and keep their attach order. Measured from the doll at offset 0, A lies 100 to the right and
    // B 200.
    m_owner->attachPaperdoll(paperdoll(1, 2, 100)); // A
    m_owner->attachPaperdoll(paperdoll(2, 2, 200)); // B
    m_owner->attachPaperdoll(paperdoll(3, 1, 0)); // 1
    const PaperdollList& list = m_owner->getPaperdollList();
    const auto drawn = bodies(record([&] { list.draw(Point(10, 10), 0, false, true, Color::white); }));
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[1].rect.left() - drawn[0].rect.left(), 100);
    EXPECT_EQ(drawn[2].rect.left() - drawn[0].rect.left(), 200);
    // The other side of the outfit has none of them.
    EXPECT_TRUE(record([&] { list.draw(Point(10, 10), 0, false, false, Color::white); }).empty());
}

TEST_F(PaperdollDrawTest, TheColourMasksTakeTheOutfitColourTable)
{
    const auto doll = paperdoll(1, 1, 0);
    doll->setHeadColor(19);
    doll->setBodyColor(1);
    doll->setLegsColor(40);
    doll->setFeetColor(132);
    const auto drawn = record([&] { doll->draw(Point(10, 10), 0, false, true, true, Color::white); });
    std::vector<Color> masks;
    for (const auto& r : drawn) {
        // The body is recorded in normal composition and drops out here, which leaves the masks.
        // Comparing whole vectors then checks their number and order too.
        if (r.mode == CompositionMode::Multiply)
            masks.push_back(r.color);
    }
    // Head, body, legs and feet, in that order.
    const std::vector<Color> expected = {getOutfitColor(19), getOutfitColor(1), getOutfitColor(40),
                                         getOutfitColor(132)};
    EXPECT_EQ(masks, expected);
    // Both sides of the comparison above come from getOutfitColor(), so a literal is needed to pin
    // one entry of the table itself.
    EXPECT_EQ(masks[0], Color(218, 218, 218));
}

TEST_F(PaperdollDrawTest, ASemiTransparentPaperdollDrawsItsBodyOnceInItsOpacity)
{
    const auto doll = paperdoll(1, 1, 0);
    doll->setOpacity(0.5f);
    const auto drawn = bodies(record([&] { doll->draw(Point(10, 10), 0, false, true, true, Color::white); }));
    // A second copy blended over the first would look more opaque than asked: two layers of 0.5
    // cover 0.75.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0].opacity, 0.5f);
}

TEST_F(PaperdollDrawTest, ItsSizeFactorScalesWithinThePoolsScale)
{
    const auto doll = paperdoll(1, 1, 0);
    const auto plain = bodies(record([&] { doll->draw(Point(10, 10), 0, false, true, true, Color::white); }));
    ASSERT_EQ(plain.size(), 1u);
    doll->setSizeFactor(2.f);
    const auto doubled = bodies(record([&] { doll->draw(Point(10, 10), 0, false, true, true, Color::white); }));
    ASSERT_EQ(doubled.size(), 1u);
    EXPECT_EQ(doubled[0].rect.width(), 2 * plain[0].rect.width());
    // On a pool drawn at half size the paperdoll keeps its owner's proportion.
    doll->setSizeFactor(1.f);
    // The factor has to be back at 1 here. Left at 2, it would cancel the pool's 0.5 and give the
    // plain width again.
    const auto halved = bodies(record([&] { doll->draw(Point(10, 10), 0, false, true, true, Color::white); }, 0.5f));
    ASSERT_EQ(halved.size(), 1u);
    EXPECT_EQ(halved[0].rect.width(), plain[0].rect.width() / 2);
}

// Cases where a paperdoll draws nothing.
TEST_F(PaperdollDrawTest, HiddenWhileRiddenOffTheInterfaceOrWithoutAType)
{
    // Each doll fails for one reason: the first is drawn with the mounted argument set, the second
    // is barred from the interface, the third has no thing type.
    const auto ridden = paperdoll(1, 1, 0);
    ridden->setShowOnMount(false);
    const auto offInterface = paperdoll(2, 1, 0);
    offInterface->setCanDrawOnUI(false);
    const auto untyped = std::make_shared<Paperdoll>(3, 0);
    EXPECT_TRUE(record([&] {
                    ridden->draw(Point(10, 10), 0, true, true, true, Color::white);
                    offInterface->draw(Point(10, 10), 0, false, true, true, Color::white);
                    untyped->draw(Point(10, 10), 0, false, true, true, Color::white);
                }).empty());
    // The same doll with the mounted argument off draws one body, so the empty recording above is
    // due to that argument and not to a doll that cannot draw at all.
    EXPECT_EQ(bodies(record([&] { ridden->draw(Point(10, 10), 0, false, true, true, Color::white); })).size(), 1u);
    // Outside a recording there is nothing to draw into.
    ridden->draw(Point(10, 10), 0, false, true, true, Color::white);
}
