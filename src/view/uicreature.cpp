/*
 * Shows a creature in a widget by keeping the wanted outfit, direction and shader beside the
 * creature pointer. The setters store their value even when there is no creature yet, and
 * setOutfit hands all three to the one it makes. Style tags build the outfit up through
 * currentOutfit and setOutfit, while drawSelf restores it through showOutfit just before drawing.
 */
#include "view/uicreature.h"

#include "kzml/kzmlnode.h"
#include "things/thingtype.h"
#include "things/thingtypemanager.h"
#include "world/creature.h"

namespace {

// Whether the outfit's thing type exists, found without the logs of a
// failed lookup.
bool outfitTypeExists(const Outfit& outfit)
{
    // Without a category, an item look type of 0 means a creature and any other value an item.
    uint8_t category = outfit.getCategory();
    if (category == Outfit::NoCategory)
        category = outfit.getItemLookType() == 0 ? ThingCategoryCreature : ThingCategoryItem;
    if (category >= ThingLastCategory)
        return false;
    const uint16_t id = category == ThingCategoryCreature ? outfit.getLookType() : outfit.getItemLookType();
    const auto& types = g_things.getThingTypes(category);
    // The size check must come first, since the id indexes the list; a slot may also be empty or
    // hold a null type.
    return id < types.size() && types[id] && !types[id]->isNull();
}

} // namespace

void UICreature::setCreature(const CreaturePtr& creature)
{
    m_creature = creature;
    // A refusal belongs to the earlier creature and outfit, so the new pair gets a fresh try.
    m_outfitRefused = false;
    if (creature) {
        m_direction = creature->getDirection();
        m_outfit = creature->getOutfit();
    } else {
        m_outfit = Outfit();
    }
}

void UICreature::setOutfit(const Outfit& outfit)
{
    m_outfit = outfit;
    m_outfitRefused = false;
    if (!m_creature)
        m_creature = Creature::create();
    m_creature->setDirection(m_direction);
    m_creature->setOutfit(outfit, true);
    m_creature->setShader(m_shaderName);
}

void UICreature::setCreatureSize(uint8_t size)
{
    m_creatureSize = size;
    setRect(Rect(getRect().topLeft(), Size(size, size)));
}

Kvn::Direction UICreature::getDirection() const
{
    return m_creature ? m_creature->getDirection() : Kvn::InvalidDirection;
}

void UICreature::setDirection(Kvn::Direction direction)
{
    m_direction = direction;
    if (m_creature)
        m_creature->setDirection(direction);
}

void UICreature::setShader(const std::string& name)
{
    m_shaderName = name;
    if (m_creature)
        m_creature->setShader(name);
}

// Asks the creature, so a shader name stored while there is none still gives false.
bool UICreature::hasShader() const { return m_creature && m_creature->getShaderId() != 0; }

// Needs a creature; drawSelf checks for one first. With a missing type, the first draw tries the
// outfit and sets m_outfitRefused, and later draws return early. Once the type exists, the next
// draw tries again and clears the flag.
void UICreature::showOutfit()
{
    if (m_creature->getOutfit() == m_outfit)
        return;
    if (m_outfitRefused && !outfitTypeExists(m_outfit))
        return;
    m_creature->setOutfit(m_outfit, false);
    m_outfitRefused = !outfitTypeExists(m_outfit);
}

void UICreature::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    UIWidget::drawSelf(drawPane);
    if (!m_creature)
        return;
    showOutfit();
    // White is "not marked": the image colour marks the creature.
    m_creature->setMarkColor(getImageColor());
    m_creature->drawInWidget(getPaddingRect(), m_creatureSize, m_centered);
}

// Creating the creature through setOutfit makes the dereference below valid.
Outfit UICreature::currentOutfit()
{
    if (!m_creature)
        setOutfit(Outfit());
    return m_creature->getOutfit();
}

void UICreature::onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode)
{
    for (const KZMLNodePtr& node : styleNode->children()) {
        const std::string_view tag = node->tag();
        if (tag == "creature-center") {
            setCenter(node->value<bool>());
        } else if (tag == "creature-size") {
            setCreatureSize(static_cast<uint8_t>(node->value<int>()));
        } else if (tag == "outfit-id") {
            // Each outfit tag changes one part of a copy and writes the whole back, so "outfit-id"
            // followed by "outfit-head" adds up.
            Outfit outfit = currentOutfit();
            outfit.setCategory(ThingCategoryCreature);
            outfit.setLookType(node->value<uint16_t>());
            setOutfit(outfit);
        } else if (tag == "outfit-head" || tag == "outfit-body" || tag == "outfit-legs" || tag == "outfit-feet") {
            Outfit outfit = currentOutfit();
            const auto value = static_cast<uint8_t>(node->value<int>());
            if (tag == "outfit-head")
                outfit.setHead(value);
            else if (tag == "outfit-body")
                outfit.setBody(value);
            else if (tag == "outfit-legs")
                outfit.setLegs(value);
            else
                outfit.setFeet(value);
            setOutfit(outfit);
        } else if (tag == "outfit-direction") {
            m_direction = static_cast<Kvn::Direction>(static_cast<uint8_t>(node->value<int>()));
        }
    }
    UIWidget::onStyleApply(styleName, styleNode);
}
