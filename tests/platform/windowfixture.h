#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/inputevent.h"
#include "platform/x11/x11window.h"

// One real window on a test display of the process's own, shared by every
// window test of the binary (the program has exactly one). Each test gets
// fresh callbacks.
class WindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    // Whether this test's start reached the window: without a display it
    // skips before, and the fixtures built on this one then set up and undo
    // nothing of their own.
    bool hasWindow() const { return m_hasWindow; }

    static X11Window& window();
    static std::string windowId();

    // Turns the main loop (clock, window, logic dispatcher) until the
    // condition holds; false when it never did.
    bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Runs xdotool with the arguments and waits for it.
    void xdotool(const std::vector<std::string>& args);
    // Presses and releases F12 and waits for its key-up, so that every
    // event caused before has arrived; then forgets the F12 events.
    void settle();

    std::vector<InputEvent> m_events;
    int m_resizes{0};
    int m_closes{0};
    Size m_lastResize;

private:
    bool m_hasWindow = false;
};

// Text form of an event for readable comparisons: type, key or button,
// text, modifiers.
std::string describe(const InputEvent& event);
std::vector<std::string> describe(const std::vector<InputEvent>& events);
