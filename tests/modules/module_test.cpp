// Discovery of module descriptors: every key, defaults, script lists,
// device filters and the failures of a descriptor.

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "kzml/kzmlnode.h"
#include "moduletest.h"

using namespace moduletest;

namespace {

using ModuleDiscoveryTest = ModulesTest;

using Device = Platform::Device;

} // namespace

// One descriptor sets each key to something other than its default, the other sets none, so a key
// that is ignored shows up as a wrong value in the first module.
TEST_F(ModuleDiscoveryTest, ReadsEveryKeyOfTheDescriptor)
{
    writeModule("inventory_window",
                "  description: Inventory window\n"
                "  author: interface team\n"
                "  website: \"http://example.invalid/inv\"\n"
                "  version: 1.0\n"
                "  enabled: false\n"
                "  autoload: true\n"
                "  reloadable: false\n"
                "  sandboxed: true\n"
                "  autoload-priority: 1000\n"
                "  dependencies: [interface_base, \"chat\"]\n"
                "  devices:\n"
                "    - desktop\n"
                "    - mobile:android\n"
                "  scripts: [inventory]\n"
                "  load-later:\n"
                "    - options\n"
                "  @onLoad: |\n"
                "    init()\n"
                "    start()\n"
                "  @onUnload: terminate()\n");
    writeModule("minimal", "");
    g_modules.discoverModules();

    const ModulePtr module = g_modules.getModule("inventory_window");
    ASSERT_TRUE(module);
    EXPECT_EQ(module->getDescription(), "Inventory window");
    EXPECT_EQ(module->getAuthor(), "interface team");
    EXPECT_EQ(module->getWebsite(), "http://example.invalid/inv");
    // The version is kept as text, so "1.0" does not shrink to "1".
    EXPECT_EQ(module->getVersion(), "1.0");
    EXPECT_FALSE(module->isEnabled());
    EXPECT_TRUE(module->isAutoLoad());
    EXPECT_FALSE(module->isReloadble());
    EXPECT_TRUE(module->isSandboxed());
    EXPECT_EQ(module->getAutoLoadPriority(), 1000);
    EXPECT_EQ(module->getDependencies(), (std::vector<std::string>{"interface_base", "chat"}));
    // A device without a system after the colon is stored with OsUnknown, which stands for every
    // system of that type when devices are matched.
    EXPECT_EQ(module->getDevices(), (std::vector<Device>{{Platform::Desktop, Platform::OsUnknown}, {Platform::Mobile, Platform::Android}}));
    EXPECT_EQ(module->getScripts(), (std::vector<std::string>{"/inventory_window/inventory"}));
    EXPECT_EQ(module->getLoadLaterModules(), (std::vector<std::string>{"options"}));
    // The source names the line in the descriptor: @onLoad is the 17th line of the text above and
    // two lines come before that text, giving 19. Likewise @onUnload is the 20th and gives 22.
    // Adding a key above them shifts both numbers.
    EXPECT_EQ(module->getOnLoadSource(), "@/inventory_window/inventory_window.kzmod:19:[@onLoad]");
    EXPECT_EQ(module->getOnUnloadSource(), "@/inventory_window/inventory_window.kzmod:22:[@onUnload]");
    EXPECT_FALSE(module->isLoaded());

    // These are the defaults that discovery fills in for absent keys. They differ from those of a
    // newly constructed Module, checked in the next test: "none" against an empty text, reloadable
    // against not, priority 9999 against 0.
    const ModulePtr minimal = g_modules.getModule("minimal");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->getDescription(), "none");
    EXPECT_EQ(minimal->getAuthor(), "none");
    EXPECT_EQ(minimal->getWebsite(), "none");
    EXPECT_EQ(minimal->getVersion(), "none");
    EXPECT_TRUE(minimal->isEnabled());
    EXPECT_FALSE(minimal->isAutoLoad());
    EXPECT_TRUE(minimal->isReloadble());
    EXPECT_FALSE(minimal->isSandboxed());
    EXPECT_EQ(minimal->getAutoLoadPriority(), 9999);
    EXPECT_TRUE(minimal->getDevices().empty());
    EXPECT_TRUE(minimal->getScripts().empty());

    // Only auto-load modules are candidates.
    ASSERT_EQ(g_modules.getAutoLoadModules().size(), 1u);
    // The candidates are keyed by priority, with the module as the value. Being disabled does not
    // keep a module out: this one has `enabled: false`.
    EXPECT_EQ(g_modules.getAutoLoadModules().begin()->second, module);
}

// A Module that was never discovered holds only its constructor's values.
TEST_F(ModuleDiscoveryTest, ModuleStartsWithDefaultsAndASandbox)
{
    const auto module = std::make_shared<Module>("plain");
    EXPECT_EQ(module->getName(), "plain");
    EXPECT_TRUE(module->isEnabled());
    EXPECT_FALSE(module->isLoaded());
    EXPECT_FALSE(module->isAutoLoad());
    EXPECT_FALSE(module->isReloadble());
    EXPECT_FALSE(module->isSandboxed());
    EXPECT_EQ(module->getAutoLoadPriority(), 0);
    EXPECT_EQ(module->getDescription(), "");
    // getSandbox leaves the sandbox table on the Lua stack and returns the number of values
    // pushed, so the test has to pop it again.
    EXPECT_EQ(module->getSandbox(&g_lua), 1);
    EXPECT_TRUE(g_lua.isTable());
    g_lua.pop();
}

TEST_F(ModuleDiscoveryTest, ScriptEntriesResolveAgainstTheDescriptor)
{
    writeModule("game",
                "  scripts:\n"
                "    - main\n"
                "    - name.txt\n"
                "    - ui/*\n"
                "    - ui/panel\n"
                "    - /shared/common.lua\n"
                "    - data.v2/*\n");
    for (const char* script : {"game/main", "game/name", "game/ui/panel", "game/ui/inner/button", "shared/common", "game/data.v2/table"})
        writeTreeFile(std::string(script) + ".lua", fmt::format("trace('{}')\n", script));
    writeTreeFile("game/ui/style.kzui", "");
    g_modules.discoverModules();

    const ModulePtr module = g_modules.getModule("game");
    ASSERT_TRUE(module);
    EXPECT_EQ(module->getScripts(), (std::vector<std::string>{
                                        "/game/main",
                                        "/game/name",
                                        "/game/ui/inner/button",
                                        "/game/ui/panel",
                                        // Named again, listed again.
                                        "/game/ui/panel",
                                        "/shared/common",
                                        "/game/data.v2/table",
                                    }));
    // Each runs as its ".lua" file, in list order.
    ASSERT_TRUE(module->load());
    EXPECT_EQ(traces(), (std::vector<std::string>{"game/main", "game/name", "game/ui/inner/button", "game/ui/panel",
                                                   "game/ui/panel", "shared/common", "game/data.v2/table"}));
}

TEST_F(ModuleDiscoveryTest, StarEntriesAddEachFileOnce)
{
    writeModule("twice", "  scripts: [lib/*, lib/*]\n");
    writeTreeFile("twice/lib/a.lua", "");
    writeTreeFile("twice/lib/b.lua", "");
    g_modules.discoverModules();
    EXPECT_EQ(g_modules.getModule("twice")->getScripts(), (std::vector<std::string>{"/twice/lib/a", "/twice/lib/b"}));
}

TEST_F(ModuleDiscoveryTest, DescriptorsAreFoundInRootDirectoriesOnly)
{
    writeModule("found", "");
    writeTreeFile("top.kzmod", "Module\n  name: top\n");
    writeTreeFile("deep/inner/deep.kzmod", "Module\n  name: deep\n");
    writeTreeFile("other/notes.kzmod.txt", "Module\n  name: other\n");
    writeTreeFile("other/capital.KZMOD", "Module\n  name: capital\n");
    g_modules.discoverModules();
    EXPECT_EQ(names(g_modules.getModules()), (std::vector<std::string>{"found"}));
}

// The second discovery reuses the module of that name instead of replacing it. Single values are
// overwritten, while lists grow, so "base" and "main" each end up there twice.
TEST_F(ModuleDiscoveryTest, DiscoveringAgainAppendsListsAndReassignsTexts)
{
    writeModule("again", "  description: first\n  dependencies: [base]\n  scripts: [main]\n");
    g_modules.discoverModules();
    writeModule("again", "  description: second\n  dependencies: [base]\n  scripts: [main]\n");
    g_modules.discoverModules();

    ASSERT_EQ(g_modules.getModules().size(), 1u);
    const ModulePtr module = g_modules.getModule("again");
    EXPECT_EQ(module->getDescription(), "second");
    EXPECT_EQ(module->getDependencies(), (std::vector<std::string>{"base", "base"}));
    EXPECT_EQ(module->getScripts(), (std::vector<std::string>{"/again/main", "/again/main"}));
}

TEST_F(ModuleDiscoveryTest, FailedDescriptorsAreLoggedAndSkipped)
{
    struct Case
    {
        const char* file;
        const char* text;
        // Whether a module object comes back despite the error. It does in the last two cases,
        // where the name was read before the bad value was reached; the first three never get as
        // far as a usable name.
        bool moduleReturned;
    } cases[] = {
        {"/broken/noname.kzmod", "Module\n  description: x\n", false},
        {"/broken/nomodule.kzmod", "Other\n  name: x\n", false},
        {"/broken/unparsable.kzmod", "Module\n     name: x\n", false},
        {"/broken/badflag.kzmod", "Module\n  name: badflag\n  enabled: yes\n", true},
        {"/broken/badpriority.kzmod", "Module\n  name: badpriority\n  autoload-priority: soon\n", true},
    };
    // The tree helper takes paths relative to the root, discoverModule takes them with the leading
    // slash.
    for (const Case& c : cases)
        writeTreeFile(std::string(c.file).substr(1), c.text);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A new capture for each case, so an earlier case's error cannot satisfy the check.
        LogCapture log;
        const ModulePtr module = g_modules.discoverModule(c.file);
        EXPECT_TRUE(log.count(fmt::format("ERROR: Unable to discover module from file '{}': ", c.file))) << log.text();
        EXPECT_EQ(static_cast<bool>(module), c.moduleReturned);
    }
    // None of them is listed.
    EXPECT_TRUE(g_modules.getModules().empty());

    // A file that does not exist is reported the same way as a bad one: an error in the log and a
    // null module, with no exception reaching the caller.
    LogCapture missing;
    EXPECT_FALSE(g_modules.discoverModule("/broken/none.kzmod"));
    EXPECT_TRUE(missing.count("ERROR: Unable to discover module from file '/broken/none.kzmod': ")) << missing.text();
}

// Calls Module::discover directly on nodes built by hand, so the exception reaches the test
// instead of being logged as discoverModule does. The source "memory" holds no directory against
// which the relative entry "main" could be resolved.
TEST_F(ModuleDiscoveryTest, ScriptsOfANodeWithoutPathSourceFail)
{
    const KZMLNodePtr moduleNode = KZMLNode::create("Module");
    const KZMLNodePtr scripts = KZMLNode::create("scripts");
    scripts->setSource("memory");
    scripts->addChild(KZMLNode::create("", "main"));
    moduleNode->addChild(scripts);
    const auto module = std::make_shared<Module>("memory");
    EXPECT_EQ(thrownMessage([&] { module->discover(moduleNode); }), "Invalid source path 'memory' for file 'main'");
}

// The autoload flag is already set when the bad priority fails, and the module is kept as a
// candidate although it is not listed among the modules.
TEST_F(ModuleDiscoveryTest, AFailedNewModuleStillBecomesAnAutoLoadCandidate)
{
    writeModule("half", "  autoload: true\n  autoload-priority: later\n");
    LogCapture log;
    g_modules.discoverModules();
    EXPECT_TRUE(log.count("ERROR: Unable to discover module from file '/half/half.kzmod': ")) << log.text();
    EXPECT_TRUE(g_modules.getModules().empty());
    ASSERT_EQ(g_modules.getAutoLoadModules().size(), 1u);
    // The key is the constructor's 0, not the 9999 that discovery gives when the key is absent,
    // because reading the priority failed before a value was stored.
    EXPECT_EQ(g_modules.getAutoLoadModules().begin()->first, 0);
    EXPECT_EQ(g_modules.getAutoLoadModules().begin()->second->getName(), "half");
}

// Goes through four devices and notes which of five modules really load on each. "mobile:android"
// matches Android alone, so "anywhere" is missing on iOS, whereas plain "mobile" matches both
// mobile systems.
TEST_F(ModuleDiscoveryTest, DeviceEntriesMatchTheCurrentDevice)
{
    writeModule("anywhere", "  devices: [desktop, mobile:android]\n");
    writeModule("unknownname", "  devices: [fridge]\n");
    writeModule("mobileonly", "  devices: [mobile]\n");
    writeModule("windowsonly", "  devices: [\"desktop:windows\"]\n");
    writeModule("everywhere", "");
    g_modules.discoverModules();

    struct Case
    {
        Device device;
        std::vector<std::string> loaded;
    } cases[] = {
        {{Platform::Desktop, Platform::Linux}, {"anywhere", "everywhere", "unknownname"}},
        {{Platform::Desktop, Platform::Windows}, {"anywhere", "everywhere", "unknownname", "windowsonly"}},
        {{Platform::Mobile, Platform::Android}, {"anywhere", "everywhere", "mobileonly", "unknownname"}},
        {{Platform::Mobile, Platform::iOS}, {"everywhere", "mobileonly", "unknownname"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device.type << ":" << c.device.os);
        g_platform.setDevice(c.device);
        std::vector<std::string> loaded;
        // The names are in alphabetical order, as are the expected lists, since the two are
        // compared element by element.
        for (const char* name : {"anywhere", "everywhere", "mobileonly", "unknownname", "windowsonly"}) {
            const ModulePtr module = g_modules.getModule(name);
            // A filtered module reports success without loading.
            EXPECT_TRUE(module->load());
            // load() returns true for a filtered module as well, so only isLoaded tells whether
            // the device matched.
            if (module->isLoaded())
                loaded.push_back(name);
            // Unloaded again so that the next device starts with no module loaded; otherwise
            // isLoaded could still reflect this one.
            module->unload();
        }
        EXPECT_EQ(loaded, c.loaded);
    }
    // An unknown name matches every device type.
    EXPECT_EQ(g_modules.getModule("unknownname")->getDevices(), (std::vector<Device>{{Platform::DeviceUnknown, Platform::OsUnknown}}));
    // An empty device list matches no device here, yet "everywhere" loaded in all four cases. Code
    // that asks hasSupportedDevice itself must therefore treat the empty list separately.
    EXPECT_FALSE(g_modules.getModule("everywhere")->hasSupportedDevice({Platform::Desktop, Platform::Linux}));
}
