#pragma once

// A played session that captures what the client sends for each step: the
// loopback server starts the game, and after every step the client sends a
// ping answer (1e) that closes the step's bytes.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "gamesessiontest.h"

struct OutgoingStep
{
    std::string name;
    std::function<void()> action;
    // The bodies the step sends in hex, "|" between two; empty for none.
    std::string expected;
};

class OutgoingTest : public GameSessionTest
{
protected:
    // Plays the steps in one session, until the server ends it, of the version and features (and
    // account names); `afterStart` frames follow the game start.
    void play(uint16_t version, const std::vector<int>& features, const std::vector<OutgoingStep>& steps,
              const std::vector<std::string>& afterStart = {}, const std::function<void()>& setup = {});
    // Frames the server sends after the steps, before it ends the session.
    std::vector<std::string> m_closingFrames;
    // What each step of the last play sent.
    std::vector<std::string> m_sent;
};
