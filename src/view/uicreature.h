#pragma once

#include <cstdint>
#include <string>

#include "ui/uiwidget.h"
#include "world/declarations.h"
#include "world/outfit.h"
#include "world/position.h"

// One creature drawn into the padding rectangle over the widget's own
// decorations: a creature the game holds (setCreature), or one the widget
// makes to show an outfit. The widget's outfit and image colour are put
// back on the creature at every draw.
class UICreature : public UIWidget
{
public:
    void setCreature(const CreaturePtr& creature);
    void setOutfit(const Outfit& outfit);
    // Also makes the widget size × size, its top-left corner kept.
    void setCreatureSize(uint8_t size);
    const CreaturePtr& getCreature() const { return m_creature; }
    uint8_t getCreatureSize() const { return m_creatureSize; }
    // The creature's direction; InvalidDirection without one.
    Kvn::Direction getDirection() const;
    void setDirection(Kvn::Direction direction);
    void setCenter(bool centered) { m_centered = centered; }
    bool isCentered() const { return m_centered; }

    void setShader(const std::string& name) override;
    bool hasShader() const override;

    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode) override;

private:
    // The outfit the widget shows, a creature made first when there is none.
    Outfit currentOutfit();
    void showOutfit();

    std::string m_shaderName;
    CreaturePtr m_creature;
    uint8_t m_creatureSize{0};
    Kvn::Direction m_direction{Kvn::South};
    Outfit m_outfit;
    bool m_centered{true};
    // The creature refused the outfit once: retried only when its type
    // exists, so a missing type is logged once, not at every frame.
    bool m_outfitRefused{false};
};
