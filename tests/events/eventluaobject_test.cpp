#include "lua/luacalls.h"
#include "lua/luaobjecttest.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "events/eventdispatcher.h"
#include "events/scheduledevent.h"
#include "stdext/thread.h"

using luatest::LuaObjectTest;

// LuaObject with the logic thread and the events.
namespace {

TEST_F(LuaObjectTest, ReleaseOffTheLuaThreadIsPostedToTheLogicThread)
{
    g_dispatcher.init();
    LuaInterface::setLuaThreadId(static_cast<int16_t>(stdext::getThreadId()));
    auto object = std::make_shared<TestBase>();
    object->setLuaField("payload", std::string("x"));
    const int watch = watchFieldsTable(object);

    std::thread([owner = std::move(object)]() mutable { owner.reset(); }).join();
    EXPECT_FALSE(isCollected(watch)); // the reference still waits for the logic thread
    g_dispatcher.poll();
    EXPECT_TRUE(isCollected(watch));

    // Not shut down: a dispatcher stays disabled after its shutdown, and
    // the later tests of this process post to it.
    LuaInterface::setLuaThreadId(-1);
}

TEST_F(LuaObjectTest, EventsAreLuaObjects)
{
    g_lua.registerClass<Event>();
    g_lua.registerClass<ScheduledEvent, Event>();
    auto event = std::make_shared<ScheduledEvent>("test", [] {}, 10, 1);
    g_lua.pushObject(event);
    g_lua.setGlobal("event");
    run("event.note = 'kept' function event:onDone() return self.note end");
    EXPECT_EQ(eval<std::string>("event:getClassName()"), "ScheduledEvent");
    EXPECT_EQ(event->callLuaField<std::string>("onDone"), "kept");
}

// An event that Lua gave a field of its own is never handed out again for
// a later post, so no field crosses from one event to another.
TEST_F(LuaObjectTest, AnEventWithLuaFieldsIsNotReused)
{
    g_lua.registerClass<Event>();
    EventDispatcher dispatcher;
    dispatcher.init();
    for (int round = 0; round < 3; ++round) {
        g_lua.pushObject(dispatcher.addEventEx("Event", [] {}));
        g_lua.setGlobal("event");
        EXPECT_TRUE(eval<bool>("event.note == nil")) << round;
        run("event.note = 'first' event = nil collectgarbage()");
        dispatcher.poll();
    }
}

} // namespace
