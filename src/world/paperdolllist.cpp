/*
 * Keeps shared paperdolls in one vector sorted by ascending priority, which drawing, turning and
 * lookup walk from front to back. Attaching inserts at the sorted place and leaves the Lua handler
 * for later, while each removal goes through detach, which runs its handler at once. That handler
 * may itself change the list, so the removing methods work from copies or search again.
 */
#include "world/paperdolllist.h"

#include <algorithm>

#include "events/eventdispatcher.h"
#include "lua/luacalls.h"
#include "world/creature.h"
#include "world/paperdoll.h"

void PaperdollList::attach(const CreaturePtr& owner, const PaperdollPtr& paperdoll, uint8_t patternDirection)
{
    if (!paperdoll)
        return;
    paperdoll->setDirection(patternDirection);
    // upper_bound lands behind equal priorities: with 1, 3, 3, 5 in the list, a new 3 goes in at
    // index 3, just before the 5.
    const auto after =
        std::upper_bound(m_paperdolls.begin(), m_paperdolls.end(), paperdoll->getPriority(),
                         [](uint8_t priority, const PaperdollPtr& other) { return priority < other->getPriority(); });
    m_paperdolls.insert(after, paperdoll);
    // Both pointers are captured by value, because the reference parameters may be gone when the
    // event runs.
    g_dispatcher.post([paperdoll, owner] { paperdoll->callLuaField("onAttach", owner); });
}

void PaperdollList::detach(const CreaturePtr& owner, const PaperdollPtr& paperdoll)
{
    // An earlier handler may have taken it off already.
    if (std::find(m_paperdolls.begin(), m_paperdolls.end(), paperdoll) == m_paperdolls.end())
        return;
    paperdoll->callLuaField("onDetach", owner);
    // Searched again because onDetach may have inserted or erased entries, which would invalidate
    // an iterator taken before the call.
    const auto it = std::find(m_paperdolls.begin(), m_paperdolls.end(), paperdoll);
    if (it != m_paperdolls.end())
        m_paperdolls.erase(it);
}

bool PaperdollList::detachById(const CreaturePtr& owner, uint16_t id)
{
    const PaperdollPtr paperdoll = getById(id);
    if (!paperdoll)
        return false;
    detach(owner, paperdoll);
    return true;
}

bool PaperdollList::detachBySlot(const CreaturePtr& owner, uint8_t slot)
{
    // Matches are gathered first, since detach erases from the vector this loop walks.
    std::vector<PaperdollPtr> matched;
    for (const auto& paperdoll : m_paperdolls) {
        if (paperdoll->getPriority() == slot)
            matched.push_back(paperdoll);
    }
    for (const auto& paperdoll : matched)
        detach(owner, paperdoll);
    return !matched.empty();
}

void PaperdollList::clear(const CreaturePtr& owner)
{
    // The copy keeps the loop valid while detach erases; a paperdoll that a handler newly attaches
    // meanwhile is not in it and stays.
    const std::vector<PaperdollPtr> all = m_paperdolls;
    for (const auto& paperdoll : all)
        detach(owner, paperdoll);
}

PaperdollPtr PaperdollList::getById(uint16_t id) const
{
    const auto it = std::find_if(m_paperdolls.begin(), m_paperdolls.end(),
                                 [id](const PaperdollPtr& paperdoll) { return paperdoll->getId() == id; });
    return it == m_paperdolls.end() ? nullptr : *it;
}

void PaperdollList::setDirection(uint8_t patternDirection)
{
    for (const auto& paperdoll : m_paperdolls) {
        // One without a thing type keeps the direction it had.
        if (paperdoll->getThingType())
            paperdoll->setDirection(patternDirection);
    }
}

void PaperdollList::draw(const Point& dest, int phase, bool mounted, bool onTop, const Color& color) const
{
    for (const auto& paperdoll : m_paperdolls)
        paperdoll->draw(dest, phase, mounted, onTop, true, color);
}

void PaperdollList::drawLight(const Point& dest, bool mounted, LightReceiver* lightView) const
{
    if (!lightView)
        return;
    // Passing each paperdoll's own onTop for its current direction lets one pass cover both sides.
    for (const auto& paperdoll : m_paperdolls)
        paperdoll->draw(dest, 0, mounted, paperdoll->getDirOffset(paperdoll->getDirection(), mounted).onTop, false,
                        Color::white, lightView);
}
