/*
 * Runs proxyselection::choose over a table of proxy states and checks which proxy it would add,
 * which it would remove and which it reports as dropped. Every row becomes its own test, and the
 * expected results are positions in that row's list of candidates.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/proxyselection.h"

namespace {

using proxyselection::Candidate;

struct SelectionCase
{
    std::string name;
    // Each entry reads as active, already in use, rank.
    std::vector<Candidate> running;
    size_t maxProxies;
    std::optional<size_t> add;
    // Set only when a newcomer replaces the worst in use: against 60, a rank of 39 is 21 better
    // and swaps, while 40 is exactly 20 better and leaves both fields empty.
    std::optional<size_t> remove;
    // Proxies in use that are no longer active; they are listed here and not in remove.
    std::vector<size_t> dropped;
};

// Ranks are priority plus ping; a lower one is better.
const std::vector<SelectionCase> SelectionCases{
    {"FirstActiveProxyJoins", {{false, false, 0}, {true, false, 40}}, 2, 1, {}, {}},
    {"BestCandidateJoins", {{true, false, 50}, {true, false, 30}, {true, false, 40}}, 2, 1, {}, {}},
    {"EqualRanksKeepTheFirstMet", {{true, false, 30}, {true, false, 30}}, 2, 0, {}, {}},
    {"InactiveProxiesNeverJoin", {{false, false, 1}, {false, false, 2}}, 2, {}, {}, {}},
    {"AProxyThatLeftActiveIsDropped", {{false, true, 10}, {true, false, 90}}, 1, 1, {}, {0}},
    // With one proxy in use it is both the best and the worst: it stays.
    {"OneInUseStaysWhileActiveHowEverFastANewcomer", {{true, true, 5000}, {true, false, 1}}, 1, {}, {}, {}},
    {"MoreThanTwentyBetterReplacesTheWorst", {{true, true, 10}, {true, true, 60}, {true, false, 39}}, 2, 2, 1, {}},
    {"ExactlyTwentyBetterChangesNothing", {{true, true, 10}, {true, true, 60}, {true, false, 40}}, 2, {}, {}, {}},
    {"ASecondProxyJoinsBelowTheMaximum", {{true, true, 10}, {true, false, 500}}, 2, 1, {}, {}},
    {"RanksCompareAsUnsigned", {{true, true, 10}, {true, true, 0xFFFFFFF0u}, {true, false, 0}}, 2, 2, 1, {}},
};

class ProxySelection : public ::testing::TestWithParam<SelectionCase>
{};

TEST_P(ProxySelection, ChoosesAtMostOneToAddAndOneToRemove)
{
    const SelectionCase& c = GetParam();
    const proxyselection::Choice choice = proxyselection::choose(c.running, c.maxProxies);
    EXPECT_EQ(choice.add, c.add);
    EXPECT_EQ(choice.remove, c.remove);
    EXPECT_EQ(choice.dropped, c.dropped);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ProxySelection, ::testing::ValuesIn(SelectionCases),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

} // namespace
