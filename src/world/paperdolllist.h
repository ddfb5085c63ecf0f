#pragma once

#include <cstdint>
#include <vector>

#include "stdext/color.h"
#include "stdext/geometry.h"
#include "world/declarations.h"

class LightReceiver;

// A creature's paperdolls in drawing order: by priority, those of one
// priority in the order they were attached. The owner passes itself, which
// the paperdolls' "onAttach" and "onDetach" receive.
class PaperdollList
{
public:
    const std::vector<PaperdollPtr>& get() const { return m_paperdolls; }
    bool empty() const { return m_paperdolls.empty(); }

    // Faces the paperdoll the owner's pattern direction and posts its
    // onAttach(owner) to the next dispatcher poll; none is ignored.
    void attach(const CreaturePtr& owner, const PaperdollPtr& paperdoll, uint8_t patternDirection);
    // Each calls onDetach(owner) before the paperdoll leaves; false when
    // nothing matched. By id the first of that id, by slot every one of
    // that priority.
    bool detachById(const CreaturePtr& owner, uint16_t id);
    bool detachBySlot(const CreaturePtr& owner, uint8_t slot);
    void clear(const CreaturePtr& owner);

    PaperdollPtr getById(uint16_t id) const;
    bool has(uint16_t id) const { return getById(id) != nullptr; }

    // The owner turned: every paperdoll with a type faces its pattern
    // direction.
    void setDirection(uint8_t patternDirection);

    // The paperdolls of one side of the outfit, in order.
    void draw(const Point& dest, int phase, bool mounted, bool onTop, const Color& color) const;
    // Every paperdoll's light.
    void drawLight(const Point& dest, bool mounted, LightReceiver* lightView) const;

private:
    // Calls onDetach and then takes the paperdoll out, wherever the
    // handler left it; nothing when it is no longer attached.
    void detach(const CreaturePtr& owner, const PaperdollPtr& paperdoll);

    std::vector<PaperdollPtr> m_paperdolls;
};
