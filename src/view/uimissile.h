#pragma once

#include <string>

#include "view/uithingwidget.h"
#include "world/missile.h"

// One missile drawn into the padding rectangle; a new id faces south.
class UIMissile : public UIThingWidget<Missile>
{
public:
    // 0 drops the missile; another id makes one when there is none.
    void setMissileId(int id);
    void setMissileVisible(bool visible) { m_visible = visible; }
    void setMissile(const MissilePtr& missile) { m_thing = missile; }
    void clearMissile() { setMissileId(0); }
    int getMissileId() const { return thingId(); }
    const MissilePtr& getMissile() const { return m_thing; }
    bool isMissileVisible() const { return m_visible; }
    // Turns the missile; without one nothing is kept.
    void setDirection(Kvn::Direction direction);
    Kvn::Direction getDirection() const { return m_thing ? m_thing->getDirection() : Kvn::InvalidDirection; }

protected:
    void onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode) override;
};
