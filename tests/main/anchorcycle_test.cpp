#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "clientprocess.h"
#include "common/files.h"
#include "common/tempdir.h"

// Two widgets of the root hung on each other's far edges, as a careless
// script leaves them: the client logs the cycle once for each placement
// (not for ever, not on every turn) and ends by itself when asked.

namespace {

TEST(AnchorCycle, SiblingsHungOnEachOtherAreLoggedOncePerPlacementAndTheClientEndsWhenAsked)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TempDir dir("korvalin-cycle");
    writeFile(dir.path() / "init.lua", R"(
local root = g_ui.getRootWidget()
for _, id in ipairs({ 'a', 'b' }) do
  local widget = UIWidget.create()
  widget:setId(id)
  widget:setSize({ width = 10, height = 10 })
  root:addChild(widget)
end
root.a:addAnchor(3, 'b', 4)
root.b:addAnchor(3, 'a', 4)
-- The dispatcher holds Lua callbacks weakly: a global keeps this one.
quit = function()
  g_logger.info('EVENT exit')
  g_app.exit()
end
g_dispatcher.scheduleEvent(quit, 500)
)");
    ClientProcess client(dir.path(), {}, {{"ALSOFT_DRIVERS", "null"}});
    ASSERT_TRUE(client.waitForOutput("EVENT exit\n")) << client.output();
    EXPECT_EQ(client.wait(std::chrono::seconds(5)), 0) << client.output().substr(0, 4000);
    const std::string output = client.output();
    size_t cycles = 0;
    for (size_t at = output.find("is recursively anchored to itself"); at != std::string::npos;
         at = output.find("is recursively anchored to itself", at + 1))
        ++cycles;
    // The second anchor's placement, and one for each resize of the root.
    EXPECT_GE(cycles, 1u);
    EXPECT_LE(cycles, 4u) << output.substr(0, 4000);
}

}
