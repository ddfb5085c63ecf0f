/*
 * Checks the order in which a ledger of named steps runs their start and end callbacks. The tests
 * register steps, call init and sometimes terminate, then compare the ledger's started steps or
 * the strings that the callbacks appended to one shared list.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/startupledger.h"

namespace {

struct StartupLedgerTest : testing::Test
{
    StartupLedger ledger;
    std::vector<std::string> calls;

    // A false flag passes a null callback, for a step with nothing to run in that phase. The name
    // is captured by value because the callbacks run after this call has returned.
    void addStep(const std::string& name, bool starts = true, bool ends = true)
    {
        ledger.add({name, starts ? std::function<void()>([this, name] { calls.push_back("init " + name); }) : nullptr,
                    ends ? std::function<void()>([this, name] { calls.push_back("end " + name); }) : nullptr});
    }
};

TEST_F(StartupLedgerTest, StepsStartInOrderAndEndInReverseOrder)
{
    addStep("files", false); // started elsewhere, ended here
    addStep("lua");
    addStep("window", true, false);
    ledger.init();
    // Steps added later start with the next init and end first.
    addStep("game");
    ledger.init();
    EXPECT_EQ(ledger.startedSteps(), (std::vector<std::string>{"files", "lua", "window", "game"}));
    ledger.terminate();
    EXPECT_EQ(calls, (std::vector<std::string>{"init lua", "init window", "init game", "end game", "end lua", "end files"}));
    EXPECT_TRUE(ledger.startedSteps().empty());
    ledger.terminate();
    EXPECT_EQ(calls.size(), 6u) << "nothing ends twice";
}

TEST_F(StartupLedgerTest, AStepWhoseStartFailedIsNotEnded)
{
    addStep("lua");
    ledger.add({"window", [] { throw std::runtime_error("no display"); }, [this] { calls.push_back("end window"); }});
    addStep("sound");
    EXPECT_THROW(ledger.init(), std::runtime_error);
    ledger.terminate();
    EXPECT_EQ(calls, (std::vector<std::string>{"init lua", "end lua"}));
}

TEST_F(StartupLedgerTest, AStepMayAddSteps)
{
    // The callback adds a step while init is still running, and that same init call must start it
    // too.
    ledger.add({"modules", [this] { addStep("module"); }, nullptr});
    ledger.init();
    EXPECT_EQ(ledger.startedSteps(), (std::vector<std::string>{"modules", "module"}));
}

}
