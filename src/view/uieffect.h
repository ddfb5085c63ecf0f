#pragma once

#include <string>

#include "view/uithingwidget.h"
#include "world/effect.h"

// One magic effect drawn into the padding rectangle, animating from its
// own timer.
class UIEffect : public UIThingWidget<Effect>
{
public:
    // 0 drops the effect; another id makes one when there is none.
    void setEffectId(int id) { useId(id); }
    void setEffectVisible(bool visible) { m_visible = visible; }
    // Shown as given: no id, no shader.
    void setEffect(const EffectPtr& effect) { m_thing = effect; }
    void clearEffect() { setEffectId(0); }
    int getEffectId() const { return thingId(); }
    const EffectPtr& getEffect() const { return m_thing; }
    bool isEffectVisible() const { return m_visible; }

protected:
    void onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode) override;
};
