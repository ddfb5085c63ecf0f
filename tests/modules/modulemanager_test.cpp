// Loading, unloading and reloading modules: priorities, dependencies and
// their errors, sandboxes, scripts and hooks.

#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/logger.h"
#include "moduletest.h"

using namespace moduletest;

namespace {

// Fixture for the tests below, adding a currentModule() function for scripts to the fresh Lua
// state and mounted tree of ModulesTest. A test writes descriptors and scripts, calls
// discoverModules() so that the manager knows them, and then loads or unloads modules and compares
// traces(), the module order and the log with what it expects.
class ModuleLoadingTest : public ModulesTest
{
protected:
    // The base class has to run first: it initializes g_lua, and a function bound before that
    // would have no state to live in. With no current module the function returns the text
    // "(none)" instead of nil, so that scripts can join it to a string with `..` without raising
    // an error.
    void SetUp() override
    {
        ModulesTest::SetUp();
        g_lua.bindGlobalFunction("currentModule", [] {
            const ModulePtr module = g_modules.getCurrentModule();
            return module ? module->getName() : std::string("(none)");
        });
    }

    // A module whose one script traces "<name>" and whose hooks trace
    // "load <name>" and "unload <name>"; `extra` adds descriptor lines.
    void writeTracingModule(const std::string& name, const std::string& extra = "")
    {
        // `extra` is appended after the hooks, so it must consist of whole lines that are indented
        // by two blanks and end in a newline. Loading a module "x" built this way traces "x" and
        // then "load x", because the scripts run before the load hook.
        writeModule(name, "  scripts: [main]\n"
                          "  @onLoad: trace('load " + name + "')\n"
                          "  @onUnload: trace('unload " + name + "')\n" + extra);
        writeTreeFile(name + "/main.lua", "trace('" + name + "')\n");
    }

    ModulePtr module(const std::string& name)
    {
        // The name must have been discovered already. An ASSERT macro cannot be used in a function
        // that returns a value, so a miss is recorded as a failure and the null pointer is still
        // returned.
        const ModulePtr found = g_modules.getModule(name);
        EXPECT_TRUE(found) << name;
        return found;
    }

    // A loaded module has its sandbox table in package.loaded under its name, sandboxed or not.
    // The entry is gone after a failed load and after an unload, which makes this a check from the
    // Lua side that is independent of isLoaded().
    static bool packageLoaded(const std::string& name) { return eval<bool>("package.loaded['" + name + "'] ~= nil"); }
};

} // namespace

TEST_F(ModuleLoadingTest, AutoLoadFollowsPrioritiesAndDependencies)
{
    writeModule("base", "  autoload: true\n  autoload-priority: 100\n  scripts: [main]\n");
    writeTreeFile("base/main.lua", "trace('base in ' .. currentModule())\n");
    // Without autoload this module comes in only because "opts" depends on it.
    writeModule("helper", "  scripts: [main]\n");
    writeTreeFile("helper/main.lua", "trace('helper in ' .. currentModule())\n");
    writeModule("late", "  autoload: true\n  autoload-priority: 5000\n  scripts: [main]\n");
    writeTreeFile("late/main.lua", "trace('late')\n");
    writeModule("opts", "  autoload: true\n  autoload-priority: 100\n  dependencies: [helper]\n  scripts: [main]\n");
    writeTreeFile("opts/main.lua", "trace('opts in ' .. currentModule())\n");
    // Priority 50 puts "ui" ahead of "base" with its 100, yet the script of "base" has to run
    // first because "ui" depends on it. This shows that dependencies override the priority order.
    writeModule("ui", "  autoload: true\n  autoload-priority: 50\n  dependencies: [base]\n  sandboxed: true\n  scripts: [main]\n"
                      "  @onLoad: trace('ui onLoad in ' .. currentModule())\n");
    writeTreeFile("ui/main.lua", "trace('ui in ' .. currentModule())\n");

    g_modules.discoverModules();
    EXPECT_EQ(names(g_modules.getModules()), (std::vector<std::string>{"base", "helper", "late", "opts", "ui"}));
    // The limit of 1000 takes in the priorities 50 and 100 and leaves out "late" with its 5000.
    g_modules.autoLoadModules(1000);

    // A dependency's load ends by clearing the current module.
    EXPECT_EQ(traces(), (std::vector<std::string>{"base in base", "ui in (none)", "ui onLoad in (none)",
                                                   "helper in helper", "opts in (none)"}));
    // A loaded module moves to the back of the list. From base, helper, late, opts, ui, the loads
    // of base, ui, helper and opts in that order leave the untouched "late" at the front, followed
    // by the four in load order, so a dependency stands before the module that needs it.
    EXPECT_EQ(names(g_modules.getModules()), (std::vector<std::string>{"late", "base", "ui", "helper", "opts"}));
    EXPECT_FALSE(module("late")->isLoaded());
    EXPECT_EQ(g_modules.getCurrentModule(), nullptr);

    // The limit is inclusive: 5000 admits a module whose priority is exactly 5000. The modules
    // loaded by the first pass are not run again.
    g_modules.autoLoadModules(5000);
    EXPECT_TRUE(module("late")->isLoaded());
    EXPECT_EQ(names(g_modules.getModules()).back(), "late");
}

TEST_F(ModuleLoadingTest, DependencyErrorsNameTheirCause)
{
    writeModule("selfish", "  dependencies: [selfish]\n");
    writeModule("lonely", "  dependencies: [ghost]\n");
    writeModule("ringa", "  dependencies: [ringb]\n");
    writeModule("ringb", "  dependencies: [ringa]\n");
    // "needy" itself is sound; its load fails because loading "broken" raises a Lua error. The
    // message for "needy" names the dependency, not the script error behind it.
    writeModule("needy", "  dependencies: [broken]\n");
    writeModule("broken", "  scripts: [main]\n");
    writeTreeFile("broken/main.lua", "error('broken on purpose')\n");
    g_modules.discoverModules();

    // One failing load: the module to ask for and the text that must appear in the log exactly
    // once.
    struct Case
    {
        const char* module;
        const char* error;
    } cases[] = {
        {"selfish", "ERROR: Unable to load module 'selfish': cannot depend on itself"},
        {"lonely", "ERROR: Unable to load module 'lonely': dependency 'ghost' was not found"},
        {"ringa", "ERROR: Unable to load module 'ringa': dependency 'ringb' is recursively depending on itself"},
        {"needy", "ERROR: Unable to load module 'needy': dependency 'broken' has failed to load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        // A new capture for each case keeps the messages of one load out of the count of the next.
        LogCapture log;
        EXPECT_FALSE(module(c.module)->load());
        EXPECT_EQ(log.count(c.error), 1u) << log.text();
        EXPECT_FALSE(module(c.module)->isLoaded());
        // A failed load must leave nothing behind: no entry in package.loaded and no current
        // module, or later loads would start from the state of this one.
        EXPECT_FALSE(packageLoaded(c.module));
        EXPECT_EQ(g_modules.getCurrentModule(), nullptr);
    }
    // The load of "needy" did try "broken", and the failed attempt must not leave it marked as
    // loaded.
    EXPECT_FALSE(module("broken")->isLoaded());
}

TEST_F(ModuleLoadingTest, CyclesElsewhereInTheDependencyTreeEnd)
{
    // cycc needs cyca; cyca and cycb need each other.
    writeModule("cyca", "  dependencies: [cycb]\n");
    writeModule("cycb", "  dependencies: [cyca]\n");
    writeModule("cycc", "  dependencies: [cyca]\n");
    g_modules.discoverModules();

    // The recursive search goes from cyca to cycb and back to cyca without meeting cycc. It has to
    // notice the cycle and answer false; a plain recursion would never return here.
    EXPECT_FALSE(module("cyca")->hasDependency("cycc", true));
    // The path is cycc, cyca, cycb, so the recursive search finds cycb, while the direct search on
    // the next line sees just cyca.
    EXPECT_TRUE(module("cycc")->hasDependency("cycb", true));
    EXPECT_FALSE(module("cycc")->hasDependency("cycb", false));

    LogCapture log;
    // cycc is not part of the cycle, so its own check passes and it goes on to load cyca. That
    // load finds the cycle and fails, which in turn fails cycc, hence one message for each of the
    // two.
    EXPECT_FALSE(module("cycc")->load());
    EXPECT_EQ(log.count("ERROR: Unable to load module 'cyca': dependency 'cycb' is recursively depending on itself"), 1u) << log.text();
    EXPECT_EQ(log.count("ERROR: Unable to load module 'cycc': dependency 'cyca' has failed to load"), 1u) << log.text();
}

TEST_F(ModuleLoadingTest, AFailingScriptStopsTheLoadButKeepsWhatRan)
{
    // The scripts run in the listed order and the load stops at the first error: "first" traces,
    // "bad" raises, and neither "after" nor the hook gets to run.
    writeModule("partial", "  sandboxed: true\n  scripts: [first, bad, after]\n  @onLoad: trace('onLoad')\n");
    writeTreeFile("partial/first.lua", "trace('first')\n");
    writeTreeFile("partial/bad.lua", "error('bad script')\n");
    writeTreeFile("partial/after.lua", "trace('after')\n");
    // Text that is no valid Lua does not keep the module from being discovered; the error appears
    // when the module is loaded.
    writeModule("nohook", "  @onLoad: this is not lua\n");
    writeModule("missingscript", "  scripts: [nowhere]\n");
    g_modules.discoverModules();

    for (const char* name : {"partial", "nohook", "missingscript"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        EXPECT_FALSE(module(name)->load());
        // Just the common start of the message is compared, because the three modules fail for
        // different reasons and the rest differs.
        EXPECT_EQ(log.count(fmt::format("ERROR: Unable to load module '{}': ", name)), 1u) << log.text();
        EXPECT_FALSE(packageLoaded(name));
        // A failure must not leave values on the Lua stack, where later calls would find them.
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
    EXPECT_EQ(traces(), (std::vector<std::string>{"first"}));
    // The real globals are back after the sandboxed failure.
    g_lua.runBuffer("afterFailure = true", "=test");
    // rawget looks past metatables at the global table itself. Had the sandbox of "partial" stayed
    // in force, the assignment would have gone into that table and this lookup would give nil.
    EXPECT_TRUE(eval<bool>("rawget(_G, 'afterFailure')"));
}

TEST_F(ModuleLoadingTest, SandboxedScriptsKeepTheirGlobals)
{
    // The hook shares the sandbox of the scripts: it reads the 41 that main.lua stored in `secret`
    // and stores 42 in `hookValue`, both out of sight of the real globals.
    writeModule("box", "  sandboxed: true\n  scripts: [main]\n  @onLoad: hookValue = secret + 1\n");
    writeTreeFile("box/main.lua", "secret = 41\ntrace(tostring(type(print)))\n");
    writeModule("open", "  scripts: [main]\n");
    writeTreeFile("open/main.lua", "openValue = 7\n");
    g_modules.discoverModules();

    ASSERT_TRUE(module("box")->load());
    ASSERT_TRUE(module("open")->load());
    // Globals read through the sandbox; writes stay in it.
    EXPECT_EQ(traces(), (std::vector<std::string>{"function"}));
    EXPECT_TRUE(eval<bool>("secret == nil and hookValue == nil"));
    EXPECT_EQ(eval<int>("package.loaded.box.secret"), 41);
    EXPECT_EQ(eval<int>("package.loaded.box.hookValue"), 42);
    EXPECT_EQ(eval<int>("openValue"), 7);
    // An open module has its sandbox all the same.
    EXPECT_TRUE(eval<bool>("type(package.loaded.open) == 'table' and next(package.loaded.open) == nil"));

    // getSandbox() leaves the table on the Lua stack and setGlobal() gives it a name. That global
    // keeps the table reachable, so that it can still be examined after the unload.
    module("box")->getSandbox(&g_lua);
    g_lua.setGlobal("boxSandbox");
    EXPECT_TRUE(eval<bool>("boxSandbox == package.loaded.box"));

    module("box")->unload();
    EXPECT_FALSE(packageLoaded("box"));
    // Unloading empties the sandbox table but leaves its fallback to the globals in place: next()
    // finds no entry of its own, while `print` is still reached through it.
    EXPECT_TRUE(eval<bool>("next(boxSandbox) == nil and boxSandbox.print == print"));
}

// A module loaded by another's code runs in its own environment, and the
// loading module's environment is back afterwards.
TEST_F(ModuleLoadingTest, AModuleLoadedFromAnotherKeepsItsOwnGlobals)
{
    // Lets a script start a load in the middle of its own module's load, which is the nesting this
    // test is about.
    g_lua.bindGlobalFunction("loadModule", [](const std::string& name) { return g_modules.getModule(name)->load(); });
    // `afterHook` exists in the sandbox of "outer" alone. The hook traces "hook" only if that
    // environment is in force again once "late" has loaded; with the plain globals it would trace
    // "nil".
    writeModule("outer", "  sandboxed: true\n  scripts: [first, second]\n  @onLoad: loadModule('late') trace(tostring(afterHook))\n");
    // One sandboxed and one open module are loaded between two scripts of "outer", so both kinds
    // have to give the environment back.
    writeTreeFile("outer/first.lua", "before = 1 loadModule('box') loadModule('open')\n");
    // Reading `before` works only in the sandbox of "outer", where it is 1 and makes `after` 2.
    // Run among the real globals, the addition would fail on nil.
    writeTreeFile("outer/second.lua", "after = before + 1 afterHook = 'hook'\n");
    writeModule("box", "  sandboxed: true\n  scripts: [main]\n");
    writeTreeFile("box/main.lua", "boxValue = 1\n");
    writeModule("open", "  scripts: [main]\n");
    writeTreeFile("open/main.lua", "openValue = 2\n");
    writeModule("late", "  scripts: [main]\n");
    writeTreeFile("late/main.lua", "lateValue = 3\n");
    g_modules.discoverModules();

    bool loaded = false;
    std::string logged;
    {
        LogCapture log;
        loaded = module("outer")->load();
        // The text is copied out because the capture ends with this block, while the assertion
        // below still needs it for its message.
        logged = log.text();
    }
    ASSERT_TRUE(loaded) << logged;
    EXPECT_EQ(traces(), (std::vector<std::string>{"hook"}));
    EXPECT_TRUE(eval<bool>("openValue == 2 and lateValue == 3 and boxValue == nil and before == nil and after == nil"));
    // rawget is needed here: a normal read of openValue through the sandbox would fall back to the
    // global and find 2, hiding the question of where it was stored.
    EXPECT_TRUE(eval<bool>("package.loaded.outer.after == 2 and rawget(package.loaded.outer, 'openValue') == nil"));
    EXPECT_EQ(eval<int>("package.loaded.box.boxValue"), 1);
}

TEST_F(ModuleLoadingTest, UnloadRunsTheHookAndMovesTheModuleToTheFront)
{
    writeTracingModule("first");
    writeTracingModule("second");
    // The hook raises an error on purpose, to show that a failing hook does not stop an unload.
    writeModule("faulty", "  sandboxed: true\n  @onUnload: error('cannot let go')\n");
    g_modules.discoverModules();
    for (const char* name : {"first", "second", "faulty"})
        ASSERT_TRUE(module(name)->load());
    EXPECT_EQ(names(g_modules.getModules()), (std::vector<std::string>{"first", "second", "faulty"}));

    traces().clear();
    module("second")->unload();
    // The repeated call finds the module unloaded already and does nothing, so the hook is traced
    // once.
    module("second")->unload();
    EXPECT_EQ(traces(), (std::vector<std::string>{"unload second"}));
    EXPECT_EQ(names(g_modules.getModules()), (std::vector<std::string>{"second", "first", "faulty"}));
    EXPECT_FALSE(packageLoaded("second"));

    LogCapture log;
    module("faulty")->unload();
    // The error is reported, but the module still ends up unloaded and without its package.loaded
    // entry.
    EXPECT_EQ(log.count("ERROR: Unable to unload module 'faulty': "), 1u) << log.text();
    EXPECT_FALSE(module("faulty")->isLoaded());
    EXPECT_FALSE(packageLoaded("faulty"));
    // The hook failed inside a sandbox; this checks that later code writes to the real globals
    // again.
    g_lua.runBuffer("afterUnload = true", "=test");
    EXPECT_TRUE(eval<bool>("rawget(_G, 'afterUnload')"));

    traces().clear();
    g_modules.unloadModules();
    EXPECT_EQ(traces(), (std::vector<std::string>{"unload first"}));
    // The list was faulty, second, first before this call. Only "first" was still loaded, so it
    // alone ran its hook and moved to the front; the other two kept their places.
    EXPECT_EQ(names(g_modules.getModules()), (std::vector<std::string>{"first", "faulty", "second"}));
}

TEST_F(ModuleLoadingTest, ReloadModulesUnloadsDependantsFirstAndLoadsThemLast)
{
    // The dependencies form a chain from app over core to lib, written and discovered in an order
    // that differs from the one in which they must load.
    writeTracingModule("app", "  dependencies: [core]\n");
    writeTracingModule("core", "  dependencies: [lib]\n");
    writeTracingModule("lib");
    writeTracingModule("fixed", "  reloadable: false\n");
    g_modules.discoverModules();
    ASSERT_TRUE(module("app")->load());
    ASSERT_TRUE(module("fixed")->load());
    EXPECT_EQ(names(g_modules.getModules()), (std::vector<std::string>{"lib", "core", "app", "fixed"}));

    traces().clear();
    // Unloading goes from the dependant down to what it needs and loading goes back up, so no
    // module is loaded while something it needs is missing. "fixed" is not reloadable and leaves
    // no trace in either half.
    g_modules.reloadModules();
    EXPECT_EQ(traces(), (std::vector<std::string>{"unload app", "unload core", "unload lib", "lib", "load lib", "core",
                                                   "load core", "app", "load app"}));
    for (const char* name : {"app", "core", "lib", "fixed"})
        EXPECT_TRUE(module(name)->isLoaded()) << name;

    traces().clear();
    // Reloading one module directly leaves its dependants alone: core and app stay loaded and
    // trace nothing, although core depends on lib.
    EXPECT_TRUE(module("lib")->reload());
    EXPECT_EQ(traces(), (std::vector<std::string>{"unload lib", "lib", "load lib"}));
}

TEST_F(ModuleLoadingTest, ReloadAndUnloadNeedNoLoadedDependants)
{
    writeModule("lower", "");
    writeModule("upper", "  dependencies: [lower]\n");
    writeModule("frozen", "  reloadable: false\n");
    g_modules.discoverModules();

    // The answers expected from one module at one point of the test.
    struct Expect
    {
        const char* module;
        bool canReload;
        bool canUnload;
    };
    const auto check = [&](std::initializer_list<Expect> expected) {
        for (const Expect& e : expected) {
            EXPECT_EQ(module(e.module)->canReload(), e.canReload) << e.module;
            EXPECT_EQ(module(e.module)->canUnload(), e.canUnload) << e.module;
        }
    };
    // Not loaded: reloadable modules may reload, but there is nothing to unload.
    check({{"lower", true, false}, {"upper", true, false}, {"frozen", false, false}});
    // This also loads "lower" as a dependency, which changes the answers for both modules.
    ASSERT_TRUE(module("upper")->load());
    ASSERT_TRUE(module("frozen")->load());
    // "lower" is now held by the loaded "upper" and may neither reload nor unload. "upper" has no
    // dependant and may do both. "frozen" may do neither, even though it is loaded and nothing
    // depends on it.
    check({{"lower", false, false}, {"upper", true, true}, {"frozen", false, false}});
    EXPECT_TRUE(module("lower")->hasDependants());
}

TEST_F(ModuleLoadingTest, LoadLaterModulesFollowTheirModule)
{
    // The list holds a module that exists, one that does not, and the module itself. The unknown
    // name is logged without failing the load, and the module's own name does not make it run
    // twice.
    writeTracingModule("main", "  load-later: [extra, missing, main]\n");
    writeTracingModule("extra");
    writeModule("off", "  enabled: false\n  scripts: [main]\n");
    writeTreeFile("off/main.lua", "trace('off')\n");
    g_modules.discoverModules();

    LogCapture log;
    EXPECT_TRUE(module("main")->load());
    EXPECT_EQ(log.count("ERROR: Unable to find module 'missing' required by 'main'"), 1u) << log.text();
    // "extra" starts after the hook of "main" has finished, unlike a dependency, which would run
    // before the first script.
    EXPECT_EQ(traces(), (std::vector<std::string>{"main", "load main", "extra", "load extra"}));

    // A disabled module reports success and stays unloaded.
    EXPECT_TRUE(module("off")->load());
    EXPECT_FALSE(module("off")->isLoaded());
    // Still the four traces from above, so the script of "off" did not run.
    EXPECT_EQ(traces().size(), 4u);
}

TEST_F(ModuleLoadingTest, AModuleThatIsLoadingIsNotLoadedAgain)
{
    g_lua.bindGlobalFunction("autoLoadAll", [] { g_modules.autoLoadModules(9999); });
    g_lua.bindGlobalFunction("loadAgain", [](const std::string& name) { return g_modules.getModule(name)->load(); });
    writeModule("eager", "  autoload: true\n  scripts: [main]\n"
                         "  @onLoad: trace('load eager') autoLoadAll()\n");
    // Asking for a module in the middle of its own load reports success without running its
    // scripts again; otherwise this line would call itself without end.
    writeTreeFile("eager/main.lua", "trace('eager') trace(tostring(loadAgain('eager')))\n");
    writeModule("failing", "  autoload: true\n  @onLoad: trace('load failing') autoLoadAll() error('no')\n");
    g_modules.discoverModules();

    LogCapture log;
    g_modules.autoLoadModules(9999);
    EXPECT_TRUE(module("eager")->isLoaded());
    // Each hook's own autoLoadAll skips the modules that are loading; the
    // outer pass tries "failing" once more, as a failed load may be retried.
    EXPECT_EQ(traces(), (std::vector<std::string>{"eager", "true", "load eager", "load failing", "load failing"}))
        << log.text();
    EXPECT_FALSE(module("failing")->isLoaded());
    EXPECT_FALSE(module("failing")->load());
    // The direct load above ran the hook a sixth time. Its autoLoadAll added nothing, because
    // "eager" is loaded and "failing" was loading.
    EXPECT_EQ(traces().size(), 6u);
}

TEST_F(ModuleLoadingTest, AModuleThatIsUnloadingIsNotUnloadedAgain)
{
    g_lua.bindGlobalFunction("unloadOf", [](const std::string& name) { g_modules.getModule(name)->unload(); });
    g_lua.bindGlobalFunction("unloadAll", [] { g_modules.unloadModules(); });
    // The hook re-enters the unload in two ways, by name and through the whole list. Both must
    // pass over the module whose hook is running, or the hook would start itself again.
    writeModule("selfish", "  @onUnload: trace('unload selfish') unloadOf('selfish') unloadAll()\n");
    writeTracingModule("other");
    g_modules.discoverModules();
    ASSERT_TRUE(module("other")->load());
    ASSERT_TRUE(module("selfish")->load());

    LogCapture log;
    module("selfish")->unload();
    // The hook's unloadAll unloads the others; the hook itself runs once.
    EXPECT_EQ(traces(), (std::vector<std::string>{"other", "load other", "unload selfish", "unload other"})) << log.text();
    EXPECT_FALSE(module("selfish")->isLoaded());
    EXPECT_FALSE(module("other")->isLoaded());
    // The nested calls are ignored quietly; neither of them counts as an error.
    EXPECT_EQ(log.text(), "");
}

TEST_F(ModuleLoadingTest, EnsureModuleLoadedLoadsOrEndsTheProgram)
{
    // In this style the child process runs the test program anew up to the death statement,
    // instead of going on from a bare fork, which would carry over no thread but the calling one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    writeTracingModule("needed");
    writeModule("broken", "  @onLoad: error('no')\n");
    g_modules.discoverModules();
    g_modules.ensureModuleLoaded("needed");
    EXPECT_TRUE(module("needed")->isLoaded());

    // A module that does not exist and one whose load fails end the program in the same way, with
    // the same message.
    for (const char* name : {"ghost", "broken"}) {
        EXPECT_EXIT(
            {
                // Without a box the fatal line goes to standard error. The
                // Lua state is closed on the way out, so the leak checker
                // sees only what the program itself left behind.
                g_logger.setFatalBoxHandler(nullptr);
                std::atexit([] {
                    // The child exits inside the test, so TearDown never runs there and this
                    // handler takes its place. Modules go before the Lua state, the same order as
                    // in TearDown.
                    g_modules.clear();
                    g_lua.closeLuaState();
                });
                g_modules.ensureModuleLoaded(name);
            },
            testing::ExitedWithCode(255), fmt::format("FATAL ERROR: Unable to load '{}' module", name))
            << name;
    }
}
