#pragma once

#include <string>

#include <gtest/gtest.h>

#include "clientprocess.h"
#include "clientwindow.h"
#include "common/waitfor.h"
#include "samplemappixels.h"
#include "samplework.h"
#include "sampleworldserver.h"
#include "xdotool.h"

// The client on a copy of the sample work directory, logged in to the
// sample world that kvn-game-server plays, and its window on the test's
// display (which the test has set up before).
class SampleWorldSession
{
public:
    explicit SampleWorldSession(const std::string& prefix)
        : m_sample(prefix), m_world(m_sample.path()),
          m_client(m_sample.path(), m_world.clientOptions(), m_sample.environment())
    {
    }

    // Whether the map widget came to show the field round the player and
    // the window was found; the outputs say why not.
    ::testing::AssertionResult showsTheMap()
    {
        if (m_world.clientOptions().empty())
            return ::testing::AssertionFailure() << "the server did not start: " << m_world.process().output();
        if (!m_client.waitForOutput("sample_world: the map widget shows 15 x 11 tiles around 100,100,7\n") ||
            !waitFor([&] { return m_window.find(); }))
            return ::testing::AssertionFailure() << m_client.output();
        return ::testing::AssertionSuccess();
    }

    // Whether the map came to show the player where he comes in, at
    // (100, 100, 7), and xdotool found the window; the outputs and the
    // pixels say why not.
    ::testing::AssertionResult showsThePlayer()
    {
        if (::testing::AssertionResult shown = showsTheMap(); !shown)
            return shown;
        m_windowId = xdotool({"search", "--sync", "--onlyvisible", "--name", "^korvalin"});
        if (m_windowId.empty())
            return ::testing::AssertionFailure() << "xdotool found no window";
        std::string seen;
        if (!waitFor([&] { return showsPlayerAt(m_window, 100, seen); }))
            return ::testing::AssertionFailure() << seen << m_client.output();
        return ::testing::AssertionSuccess();
    }

    // The window's id for xdotool, once showsThePlayer found it.
    const std::string& windowId() const { return m_windowId; }
    ClientProcess& client() { return m_client; }
    ClientProcess& server() { return m_world.process(); }
    ClientWindow& window() { return m_window; }

private:
    SampleWork m_sample;
    SampleWorldServer m_world;
    ClientProcess m_client;
    ClientWindow m_window;
    std::string m_windowId;
};
