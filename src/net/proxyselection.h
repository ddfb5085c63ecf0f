#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Which proxy a session takes on and which it lets go, from the running
// proxies in their order: at most one of each per check.
namespace proxyselection {

struct Candidate
{
    bool active{false};
    bool inUse{false};
    // Priority plus ping, compared as u32.
    uint32_t rank{0};
};

struct Choice
{
    // Indices into the running list.
    std::optional<size_t> add;
    std::optional<size_t> remove;
    // Proxies in use that are no longer active: dropped without a message.
    std::vector<size_t> dropped;
};

// A newcomer replaces the worst proxy in use only when it ranks more than
// this much better.
constexpr uint32_t ReplaceMargin = 20;

Choice choose(const std::vector<Candidate>& running, size_t maxProxies);

} // namespace proxyselection
