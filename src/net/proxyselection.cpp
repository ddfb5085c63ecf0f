/*
 * Scans the candidates once, noting the best-ranked idle proxy and the best and worst in use, then
 * decides from those what to add and remove. A lower rank is better, and ties keep the earlier
 * index.
 */
#include "net/proxyselection.h"

namespace proxyselection {

Choice choose(const std::vector<Candidate>& running, size_t maxProxies)
{
    Choice choice;
    std::optional<size_t> candidate;
    std::optional<size_t> bestInUse;
    std::optional<size_t> worstInUse;
    size_t inUse = 0;
    for (size_t i = 0; i < running.size(); ++i) {
        const Candidate& proxy = running[i];
        if (!proxy.active) {
            if (proxy.inUse)
                choice.dropped.push_back(i);
            continue;
        }
        if (!proxy.inUse) {
            if (!candidate || proxy.rank < running[*candidate].rank)
                candidate = i;
            continue;
        }
        ++inUse;
        if (!bestInUse || proxy.rank < running[*bestInUse].rank)
            bestInUse = i;
        if (!worstInUse || proxy.rank > running[*worstInUse].rank)
            worstInUse = i;
    }

    if (candidate) {
        const uint32_t rank = running[*candidate].rank;
        // With two in use at ranks 30 and 70, a newcomer at 45 replaces the 70 (70 > 65), but one
        // at 50 does not. A lone proxy in use is both best and worst, so it is not replaced.
        const bool replaces = worstInUse && worstInUse != bestInUse && running[*worstInUse].rank > rank + ReplaceMargin;
        if (inUse != maxProxies || replaces) {
            choice.add = candidate;
            ++inUse;
        }
    }
    if (inUse > maxProxies)
        choice.remove = worstInUse;
    return choice;
}

} // namespace proxyselection
