#pragma once

// Scaffolding of the module tests: a module tree written into the test's own
// directory and mounted at the root of the virtual file system, a fresh Lua
// state, and trace(text) for scripts to report what ran, in order.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "events/eventdispatcher.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "lua/luatest.h"
#include "modules/modulemanager.h"
#include "platform/platform.h"
#include "resources/resourcetest.h"

namespace moduletest {

using namespace resourcetest;

inline std::vector<std::string>& traces()
{
    static std::vector<std::string> s_traces;
    return s_traces;
}

class ModulesTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        m_device = g_platform.getDevice();
        g_dispatcher.init();
        g_lua.init();
        traces().clear();
        g_lua.bindGlobalFunction("trace", [](const std::string& text) { traces().push_back(text); });
        ASSERT_TRUE(g_resources.addSearchPath(dir("tree")));
    }

    void TearDown() override
    {
        g_modules.clear();
        g_lua.terminate();
        g_platform.setDevice(m_device);
        ResourcesTest::TearDown();
    }

    // A file below the mounted tree, e.g. "inventory/inventory.kzmod".
    void writeTreeFile(const std::string& path, std::string_view text) { writeFile(root() / "tree" / path, text); }

    // The descriptor "<name>/<name>.kzmod": "Module", its name, then `body`
    // (lines indented by two blanks).
    void writeModule(const std::string& name, std::string_view body)
    {
        writeTreeFile(name + "/" + name + ".kzmod", "Module\n  name: " + name + "\n" + std::string(body));
    }

    static std::vector<std::string> names(const std::deque<ModulePtr>& modules)
    {
        std::vector<std::string> result;
        for (const ModulePtr& module : modules)
            result.push_back(module ? module->getName() : "(null)");
        return result;
    }

    template<typename T>
    static T eval(std::string_view expression)
    {
        g_lua.evaluateExpression(expression);
        return g_lua.popValue<T>();
    }

private:
    Platform::Device m_device;
};

} // namespace moduletest
