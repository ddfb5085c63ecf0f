/*
 * Checks how the application treats its start options, build facts, names and shutdown. The name
 * tests work on the shared g_app and g_appIdentity, so they reset the identity before and after to
 * keep their changes from other tests. The shutdown tests use a separate application object, whose
 * close and exit still call the handlers that scripts set on g_app.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/graphicalapplication.h"
#include "lua/luainterface.h"
#include "settings/crypt.h"

namespace {

// One command line and its two expected texts. The program name comes first in args and appears in
// neither text.
struct OptionsCase
{
    std::vector<std::string> args;
    std::string joined;
    std::string logged;
};

TEST(ApplicationOptions, JoinedWithALeadingBlankAndThePasswordMaskedInTheLog)
{
    // Masking hides whatever follows "--encrypt", even another "--encrypt": in the last row the
    // second one becomes the stars and v stays readable.
    const std::vector<OptionsCase> cases{
        {{"korvalin"}, "", ""},
        {{"korvalin", "a", "b"}, " a b", " a b"},
        {{"korvalin", "--encrypt", "secret", "-mobile"}, " --encrypt secret -mobile", " --encrypt *** -mobile"},
        // A trailing "--encrypt" has no value to hide.
        {{"korvalin", "x", "--encrypt"}, " x --encrypt", " x --encrypt"},
        {{"korvalin", "--encrypt", "--encrypt", "v"}, " --encrypt --encrypt v", " --encrypt *** v"},
    };
    for (const OptionsCase& c : cases) {
        EXPECT_EQ(Application::joinStartupOptions(c.args), c.joined);
        EXPECT_EQ(Application::maskStartupOptions(c.args), c.logged);
    }
}

TEST(ApplicationBuild, FixedFactsAndTheCompilerDateForm)
{
    EXPECT_EQ(Application::getVersion(), "4.x");
    EXPECT_EQ(Application::getBuildRevision(), "0.000");
    const std::string date = Application::getBuildDate();
    // Ends the test on a wrong length, so the indexing below stays within the string.
    ASSERT_EQ(date.size(), 11u);
    EXPECT_EQ(date[3], ' ');
    EXPECT_EQ(date[6], ' ');
}

TEST(ApplicationNames, DefaultsAndEveryChangeLandInTheSharedStore)
{
    g_appIdentity.reset();
    EXPECT_EQ(g_app.getOrganizationName(), "ulvrik");
    EXPECT_EQ(g_app.getName(), "Korvalin - Brenmoor");
    EXPECT_EQ(g_app.getCompactName(), "korvalin");

    const uint64_t revision = g_appIdentity.getRevision();
    g_app.setOrganizationName("org");
    g_app.setName("Test Client");
    g_app.setCompactName("testclient");
    EXPECT_EQ(g_appIdentity.getOrganizationName(), "org");
    EXPECT_EQ(g_appIdentity.getName(), "Test Client");
    EXPECT_EQ(g_appIdentity.getCompactName(), "testclient");
    // Each of the three setters adds one. Comparing with the revision read after the reset makes
    // the starting number irrelevant.
    EXPECT_EQ(g_appIdentity.getRevision(), revision + 3);
    g_appIdentity.reset();
}

// The same Crypt object and sealed text are used throughout, so only the name can change the
// result. Reading the text again after the reset shows that the key follows the current name and
// is not fixed at construction.
TEST(ApplicationNames, TheStringKeyFollowsTheCompactName)
{
    g_appIdentity.reset();
    Crypt crypt;
    const std::string sealed = crypt.encrypt("secret", false);
    EXPECT_EQ(crypt.decrypt(sealed, false), "secret");
    g_app.setCompactName("otherapp");
    EXPECT_NE(crypt.decrypt(sealed, false), "secret");
    g_appIdentity.reset();
    EXPECT_EQ(crypt.decrypt(sealed, false), "secret");
}

// An application of its own, so that stopping one does not stop g_app.
class LifecycleApp : public Application
{
public:
    // Nothing to run: the tests call close and exit directly.
    void run() override {}
};

// Gives each test a new Lua state, so handlers and globals do not carry over. The g_app class is
// registered first because the scripts assign their handlers to it.
class ApplicationLua : public testing::Test
{
protected:
    void SetUp() override
    {
        g_lua.init();
        g_lua.registerSingletonClass("g_app");
    }
    void TearDown() override { g_lua.closeLuaState(); }

    void handlers(const std::string& script) { g_lua.runBuffer(script, "handlers"); }
};

TEST_F(ApplicationLua, CloseRefusedByTheScriptsKeepsRunning)
{
    handlers("closes = 0 function g_app.onClose() closes = closes + 1 return true end");
    LifecycleApp app;
    EXPECT_TRUE(app.close());
    EXPECT_FALSE(app.isStopping());
}

// The handler decides only what exit returns; even one that raises an error yields false and the
// application still stops.
TEST_F(ApplicationLua, ExitStopsWhateverOnExitAnswers)
{
    const std::vector<std::pair<std::string, bool>> cases{
        {"", false},
        {"function g_app.onExit() return true end", true},
        {"function g_app.onExit() return false end", false},
        {"function g_app.onExit() error('handler fails') end", false},
    };
    for (const auto& [script, answer] : cases) {
        // Drops the previous row's handler, since all rows share one Lua state.
        handlers("g_app.onExit = nil " + script);
        // A new object for each row, as one that is already stopping would pass the second check
        // whatever exit did.
        LifecycleApp app;
        EXPECT_EQ(app.exit(), answer) << script;
        EXPECT_TRUE(app.isStopping()) << script;
    }
}

// Both handlers append to one string, so its final text proves that onClose ran before onExit, and
// each once.
TEST_F(ApplicationLua, CloseWithoutRefusalExits)
{
    handlers("order = '' function g_app.onClose() order = order .. 'close ' return false end "
             "function g_app.onExit() order = order .. 'exit' end");
    LifecycleApp app;
    EXPECT_FALSE(app.close());
    EXPECT_TRUE(app.isStopping());
    g_lua.getGlobal("order");
    EXPECT_EQ(g_lua.popString(), "close exit");
}

}
