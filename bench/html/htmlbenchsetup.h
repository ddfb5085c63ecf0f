#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/tempdir.h"
#include "dom/htmlnode.h"
#include "events/eventdispatcher.h"
#include "lua/luabinder.h"
#include "resources/resourcemanager.h"
#include "stdext/thread.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

// g_html as a module sees it, once per program: the dispatcher, the file
// system with an empty module "bench", Lua with the plain widget class
// UIHTML, and the UI manager. The module's folder.
inline const std::filesystem::path& setUpHtmlBenchOnce()
{
    static const std::filesystem::path module = [] {
        const auto thread = static_cast<int16_t>(stdext::getThreadId());
        LuaInterface::setLuaThreadId(thread);
        g_dispatcher.init();
        g_resources.init("html_bench");
        // Removed at exit.
        static const TempDir dir("kvn-html-bench");
        const auto module = dir.path() / "modules" / "bench";
        std::filesystem::create_directories(module);
        g_resources.addSearchPath(dir.path().string());
        g_lua.init();
        g_lua.registerClass<UIWidget>();
        g_lua.bindClassFunctions<UIWidget>({{"create", [] { return std::make_shared<UIWidget>(); }}});
        g_lua.runBuffer("UIHTML = { create = function() return UIWidget.create() end }", "=bench");
        g_ui.init();
        return module;
    }();
    return module;
}

// Writes the pages and sheets of a benchmark into the module "bench".
inline void writeHtmlBenchFiles(const std::vector<std::pair<std::string, std::string>>& files)
{
    const std::filesystem::path& module = setUpHtmlBenchOnce();
    for (const auto& [name, text] : files)
        std::ofstream(module / name) << text;
}

// One widget per node through the widget class a page uses, unstyled and
// without hooks: the floor of building a page.
inline void buildWidgetPerNode(const HtmlNodePtr& node, const UIWidgetPtr& parent)
{
    for (const HtmlNodePtr& child : node->getChildren()) {
        const UIWidgetPtr widget = g_ui.createWidget("UIHTML", parent);
        widget->setHtmlNode(child);
        buildWidgetPerNode(child, widget);
    }
}
