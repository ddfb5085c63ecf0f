#pragma once

#include <string_view>
#include <vector>

#include "graphics/declarations.h"
#include "stdext/geometry.h"
#include "ui/uiwidget.h"

// A widget that shows particle effects, clipped to its padding rectangle,
// around a reference point: its centre, or fractions of its width and
// height from its top-left corner.
class UIParticles : public UIWidget
{
public:
    // A running effect of the type, when the particle manager can make one.
    void addEffect(std::string_view name);
    void setEffect(std::string_view name);
    // Also takes every effect out of the particle manager's list.
    void clearEffects();
    // Both negative: the centre.
    void setReferencePos(const PointF& position) { m_referencePos = position; }
    const PointF& getReferencePos() const { return m_referencePos; }
    const std::vector<ParticleEffectPtr>& getEffects() const { return m_effects; }

    // The user-interface pool only: the widget's own layers, then the effects.
    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode) override;

private:
    std::vector<ParticleEffectPtr> m_effects;
    PointF m_referencePos{-1.0f, -1.0f};
};
