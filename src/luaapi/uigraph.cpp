/*
 * Makes the graph widget available to Lua: a script creates a UIGraph, adds graphs and values to
 * it and sets how lines, labels and info text look.
 */
#include "luaapi/clientregistrations.h"

#include <memory>

#include "lua/luabinder.h"
#include "lua/luacolorcasts.h"
#include "ui/uigraph.h"

void luaapi::registerUiGraphLuaClass()
{
    // With UIWidget as the base, sizing, parenting and visibility come from the widget rows, and
    // the list below holds only what a graph adds. UIWidget should therefore be registered first.
    g_lua.registerClass<UIGraph, UIWidget>();
    g_lua.bindClassFunctions<UIGraph>({
        {"create", [] { return std::make_shared<UIGraph>(); }},
        {"clear", &UIGraph::clear},
        {"createGraph", &UIGraph::createGraph},
        {"getGraphsCount", &UIGraph::getGraphsCount},
        {"addValue", &UIGraph::addValue},
        {"setCapacity", &UIGraph::setCapacity},
        {"setTitle", &UIGraph::setTitle},
        {"setShowLabels", &UIGraph::setShowLabels},
        {"setShowInfo", &UIGraph::setShowInfo},
        {"setLineWidth", &UIGraph::setLineWidth},
        {"setLineColor", &UIGraph::setLineColor},
        {"setInfoText", &UIGraph::setInfoText},
        {"setInfoLineColor", &UIGraph::setInfoLineColor},
        {"setTextBackground", &UIGraph::setTextBackground},
        {"setGraphVisible", &UIGraph::setGraphVisible},
    });
}
