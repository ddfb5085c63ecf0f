/*
 * Keeps a widget's particle effects and draws them over its own layers. Each effect is made by the
 * particle manager and held both there and in this widget's list, so adding and clearing deal with
 * both sides. Drawing only renders the effects; nothing here advances them.
 */
#include "ui/uiparticles.h"

#include <string>

#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/particleeffect.h"
#include "graphics/particlemanager.h"
#include "kzml/kzmlnode.h"

void UIParticles::addEffect(std::string_view name)
{
    if (ParticleEffectPtr effect = g_particles.createEffect(std::string(name)))
        m_effects.push_back(std::move(effect));
}

void UIParticles::setEffect(std::string_view name)
{
    clearEffects();
    addEffect(name);
}

void UIParticles::clearEffects()
{
    for (const ParticleEffectPtr& effect : m_effects)
        g_particles.removeEffect(effect);
    m_effects.clear();
}

void UIParticles::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    UIWidget::drawSelf(drawPane);
    DrawPool* pool = g_drawPool.getCurrentPool();
    // The pool is shared with whatever is drawn next, so the clip and the transform are put back
    // after the effects.
    const Rect oldClipRect = pool->getClipRect();
    pool->setClipRect(getPaddingRect());
    pool->pushTransformMatrix();
    const Rect& rect = getRect();
    // A reference of (0.5, 0.25) in a 200 by 100 rectangle at (10, 20) moves the origin to (110,
    // 45).
    if (m_referencePos.x < 0 && m_referencePos.y < 0)
        pool->translate(static_cast<float>((rect.left() + rect.right()) / 2),
                        static_cast<float>((rect.top() + rect.bottom()) / 2));
    else
        pool->translate(rect.width() * m_referencePos.x + rect.left(), rect.height() * m_referencePos.y + rect.top());
    for (const ParticleEffectPtr& effect : m_effects)
        effect->render();
    pool->popTransformMatrix();
    pool->setClipRect(oldClipRect);
}

void UIParticles::onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const KZMLNodePtr& node : styleNode->children()) {
        // Several "effect" keys add up, since none replaces an earlier one.
        if (node->tag() == "effect")
            addEffect(node->value());
        else if (node->tag() == "reference-pos")
            setReferencePos(node->value<PointF>());
    }
}
