/*
 * Applies the id, direction, visibility and virtual flag of a styled missile. Children take effect
 * in their written order, so a direction counts only after the id: before it there may be no
 * missile to turn, and a later id faces south again.
 */
#include "view/uimissile.h"

#include "kzml/kzmlnode.h"

void UIMissile::setMissileId(int id)
{
    useId(id);
    if (m_thing)
        m_thing->setDirection(Kvn::South);
}

void UIMissile::setDirection(Kvn::Direction direction)
{
    if (m_thing)
        m_thing->setDirection(direction);
}

void UIMissile::onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode)
{
    for (const KZMLNodePtr& node : styleNode->children()) {
        const std::string_view tag = node->tag();
        if (tag == "missile-id")
            setMissileId(node->value<int>());
        else if (tag == "missile-visible")
            setMissileVisible(node->value<bool>());
        else if (tag == "virtual")
            setVirtual(node->value<bool>());
        else if (tag == "direction")
            setDirection(static_cast<Kvn::Direction>(node->value<int>()));
    }
    UIWidget::onStyleApply(styleName, styleNode);
}
