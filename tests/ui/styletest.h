#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "events/eventdispatcher.h"
#include "kzml/kzmldocument.h"
#include "kzml/kzmlnode.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "ui/uiwidget.h"

// Widgets styled from markup, with Lua and the logic dispatcher running.
class StyleTest : public testing::Test
{
protected:
    // Widgets call their Lua fields, so Lua must know the class. Once per
    // process: a dispatcher that was shut down takes no events again, and
    // several suites share this set-up.
    static void SetUpTestSuite()
    {
        static const bool ready = [] {
            g_dispatcher.init();
            g_lua.init();
            g_lua.registerClass<UIWidget>();
            return true;
        }();
        (void)ready;
    }
    void TearDown() override { g_dispatcher.poll(); }

    // The first node of a markup text.
    static KZMLNodePtr style(const std::string& markup)
    {
        std::istringstream in(markup);
        return KZMLDocument::parse(in, "/styles/test.kzui")->atIndex(0);
    }
};
