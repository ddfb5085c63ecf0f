/*
 * Checks how map objects take on and give up effects and widgets, and when the matching events
 * reach their handlers. Attaching an effect posts its event to the dispatcher, so a test has to
 * poll to see it, while clearing temporary effects raises the detach event at once. Recorded
 * events pile up in order, so later expectations include earlier ones.
 */
#include <gtest/gtest.h>

#include "common/logcapture.h"
#include "worldtest.h"

namespace {

// By default the effect is temporary and leaves its owner visible.
AttachedEffectPtr effect(bool permanent = false, bool hidesOwner = false)
{
    auto result = AttachedEffect::create(worldtypes::Effect, ThingCategoryEffect);
    result->setPermanent(permanent);
    result->setHideOwner(hidesOwner);
    return result;
}

// An item that counts the detach hook.
class HookedItem : public Item
{
public:
    void onEffectDetaching(const AttachedEffectPtr&) override { ++detaching; }
    int detaching{0};
};

} // namespace

using AttachableObjectTest = WorldTest;

TEST_F(AttachableObjectTest, OnAttachIsRaisedOnlyWhenTheDispatcherRunsThePostedTask)
{
    const auto owner = item(worldtypes::Common);
    // A null effect is ignored and leaves the three lists empty.
    owner->attachEffect(nullptr);
    EXPECT_TRUE(owner->getAttachedEffects().empty());
    EXPECT_TRUE(owner->getAttachedWidgets().empty());
    EXPECT_TRUE(owner->getAttachedParticleEffects().empty());

    const auto attached = effect();
    recordEvent(*attached, "onAttach");
    owner->attachEffect(attached);
    ASSERT_EQ(owner->getAttachedEffects().size(), 1u);
    EXPECT_TRUE(events().empty());
    g_dispatcher.poll();
    EXPECT_EQ(events(), std::vector<std::string>{"onAttach"});
}

TEST_F(AttachableObjectTest, ClearingTemporaryEffectsKeepsThePermanentOnesInOrder)
{
    const auto owner = item(worldtypes::Common);
    const auto a = effect(true);
    const auto b = effect(false);
    const auto c = effect(true);
    for (const auto& e : {a, b, c}) {
        recordEvent(*e, "onDetach");
        owner->attachEffect(e);
    }
    // Only b is temporary, so one detach event is raised, without a poll, and a stays ahead of c.
    owner->clearTemporaryAttachedEffects();
    EXPECT_EQ(owner->getAttachedEffects(), (std::vector<AttachedEffectPtr>{a, c}));
    EXPECT_EQ(events(), std::vector<std::string>{"onDetach"});
}

TEST_F(AttachableObjectTest, HiddenCountChangesOncePerAttachedHidingEffect)
{
    const auto owner = item(worldtypes::Common);
    const auto hiding = effect(false, true);
    owner->attachEffect(hiding);
    EXPECT_EQ(owner->getOwnerHiddenCount(), 1);
    EXPECT_TRUE(owner->detachEffect(hiding));
    // The second detach finds nothing and returns false. Without that check the hidden count would
    // fall to -1 instead of resting at 0.
    EXPECT_FALSE(owner->detachEffect(hiding));
    EXPECT_EQ(owner->getOwnerHiddenCount(), 0);

    owner->attachEffect(hiding);
    owner->attachEffect(effect());
    // Neither an unknown id nor the attached effect that hides nothing may change the count, so it
    // stays at 1.
    EXPECT_FALSE(owner->detachEffectById(77));
    EXPECT_EQ(owner->getOwnerHiddenCount(), 1);
}

TEST_F(AttachableObjectTest, ClearingWithoutEventsStillRunsTheDetachHook)
{
    // Held by a shared pointer because attachEffect refuses an owner that is not.
    const auto owner = std::make_shared<HookedItem>();
    for (int i = 0; i < 2; ++i) {
        const auto e = effect();
        recordEvent(*e, "onDetach");
        owner->attachEffect(e);
    }
    // The argument silences the onDetach event only; the C++ hook still runs once for each of the
    // two effects.
    owner->clearAttachedEffects(true);
    EXPECT_EQ(owner->detaching, 2);
    EXPECT_TRUE(owner->getAttachedEffects().empty());
    EXPECT_TRUE(events().empty());
}

TEST_F(AttachableObjectTest, AnOwnerNoSharedPointerHoldsIsRefusedWithALog)
{
    // Lives on the stack, so there is no shared pointer to it, and each of the two attach calls
    // logs one refusal.
    Item plain;
    LogCapture log;
    plain.attachEffect(effect());
    plain.attachWidget(std::make_shared<UIWidget>());
    EXPECT_TRUE(plain.getAttachedEffects().empty());
    EXPECT_TRUE(plain.getAttachedWidgets().empty());
    EXPECT_EQ(log.count("not held by a shared pointer"), 2u);
}

TEST_F(AttachableObjectTest, AWidgetFollowsOneObjectOnly)
{
    const auto first = item(worldtypes::Common);
    const auto second = std::make_shared<Tile>(Position(100, 100, 7));
    const auto widget = std::make_shared<UIWidget>();
    widget->setId("label");
    recordEvent(*widget, "onAttached");
    first->attachWidget(widget);
    // Attaching again to the same object changes nothing: one entry in the list and one onAttached
    // event.
    first->attachWidget(widget);
    {
        LogCapture log;
        second->attachWidget(widget);
        EXPECT_EQ(log.count("Failed to attach widget label, this widget is already attached to map."), 1u);
    }
    EXPECT_EQ(first->getAttachedWidgets().size(), 1u);
    EXPECT_TRUE(second->getAttachedWidgets().empty());
    EXPECT_EQ(first->getAttachedWidgetById("label"), widget);
    EXPECT_EQ(events(), std::vector<std::string>{"onAttached"});

    // Destroying the widget detaches it from its owner.
    recordEvent(*widget, "onDetached");
    widget->destroy();
    EXPECT_TRUE(first->getAttachedWidgets().empty());
    // The global record must forget the widget too, not just the owner's list.
    EXPECT_FALSE(g_attachedWidgets.isWidgetRecorded(widget));
    EXPECT_EQ(events(), (std::vector<std::string>{"onAttached", "onDetached"}));
}

TEST_F(AttachableObjectTest, DetachingAWidgetByIdDestroysIt)
{
    const auto owner = item(worldtypes::Common);
    const auto widget = std::make_shared<UIWidget>();
    widget->setId("hp");
    owner->attachWidget(widget);
    // An unknown id returns false and leaves the attached widget alone.
    EXPECT_FALSE(owner->detachWidgetById("mana"));
    EXPECT_TRUE(owner->detachWidgetById("hp"));
    EXPECT_TRUE(widget->isDestroyed());
    EXPECT_FALSE(owner->holdsAttachedWidget(widget));
}

TEST_F(AttachableObjectTest, AnEffectOutOfLoopsIsDetachedOnALaterTurn)
{
    const auto owner = item(worldtypes::Common);
    const auto looped = effect();
    looped->setLoop(1);
    recordEvent(*looped, "onDetach");
    g_clock.setMicros(1'000'000'000);
    owner->attachEffect(looped);
    // Runs what the attach posted, so the later poll has only the detach to carry out.
    g_dispatcher.poll();

    // Two phases of 75 ms: phase 1, then the wrap to 0 ends the only loop.
    for (int64_t ms : {1'000'010, 1'000'080, 1'000'090}) {
        g_clock.setMicros(ms * 1000);
        owner->drawAttachedEffect(Point(), Point(), nullptr, false);
    }
    // Drawing uses up the loop but leaves the effect in the owner's list. The removal waits for
    // the next poll, so the draw itself does not change the list it draws from.
    EXPECT_EQ(looped->getLoop(), 0);
    EXPECT_EQ(owner->getAttachedEffects().size(), 1u);
    g_dispatcher.poll();
    EXPECT_TRUE(owner->getAttachedEffects().empty());
    EXPECT_EQ(events(), std::vector<std::string>{"onDetach"});
}
