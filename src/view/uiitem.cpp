/*
 * Keeps an item in step with the id the widget was given and paints it in the foreground pass,
 * between the two layers of decorations. The picture goes through the base class's buffer, while
 * the count is written straight onto the widget's rectangle. Changing the id, the count or the
 * item ends in the Lua call onItemChange, even when the new value equals the old.
 */
#include "view/uiitem.h"

#include <algorithm>

#include <fmt/format.h>

#include "features/gameconfig.h"
#include "graphics/alignment.h"
#include "graphics/bitmapfont.h"
#include "kzml/kzmlnode.h"
#include "lua/luacalls.h"
#include "world/item.h"

namespace {

const Color CountColor{191, 191, 191, 255};

} // namespace

void UIItem::setItemId(int id)
{
    m_itemId = id;
    m_displayCount = 0;
    // An item that is already there is changed in place, so other holders of the same item see the
    // new id too.
    if (id == 0)
        m_thing = nullptr;
    else if (m_thing)
        m_thing->setId(static_cast<uint32_t>(id));
    else
        m_thing = Item::create(static_cast<uint16_t>(id));
    if (m_thing)
        m_thing->setShader(m_shaderName);
    callLuaField("onItemChange");
}

void UIItem::setItemCount(int count)
{
    if (m_thing)
        m_thing->setCount(static_cast<uint16_t>(count));
    callLuaField("onItemChange");
}

void UIItem::setItem(const ItemPtr& item)
{
    m_thing = item;
    m_displayCount = 0;
    // A null item leaves the old id behind, which does no harm: drawItem, the one reader of
    // m_itemId, runs only when there is an item.
    if (item)
        m_itemId = static_cast<int32_t>(item->getId());
    callLuaField("onItemChange");
}

void UIItem::setFlipDirection(uint8_t direction)
{
    m_flipDirection = direction;
    repaint();
}

int UIItem::getItemId() const { return m_thing ? static_cast<int>(m_thing->getId()) : 0; }

int UIItem::getItemCount() const
{
    if (!m_thing)
        return 0;
    // An item that does not stack counts as 1, whatever its subtype.
    return m_thing->isStackable() ? m_thing->getCountOrSubType() : 1;
}

int UIItem::getItemSubType() const { return m_thing ? m_thing->getSubType() : 0; }

int UIItem::getItemCountOrSubType() const { return m_thing ? m_thing->getCountOrSubType() : 0; }

std::string UIItem::formatCount(int count)
{
    if (count < 1000)
        return std::to_string(count);
    if (count < 10000)
        return fmt::format("{},{:03d}", count / 1000, count % 1000);
    // Thousands are cut, not rounded: 10999 gives "10K".
    return fmt::format("{}K", count / 1000);
}

void UIItem::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    const Rect& rect = getRect();
    drawDecorationsBelow(rect);
    if (m_visible && m_thing) {
        drawItem();
        drawCount();
    }
    drawDecorationsAbove(rect);
}

void UIItem::drawItem()
{
    if (static_cast<int32_t>(m_thing->getId()) != m_itemId)
        m_thing->setId(static_cast<uint32_t>(m_itemId));
    // At least one sprite wide, so that drawThingPicture never starts from a negative offset.
    const int exact = std::max<int>(g_gameConfig.getSpriteSize(),
                                    m_thing->getExactSize(0, m_thing->getPatternX(), m_thing->getPatternY(),
                                                         m_thing->getPatternZ(), m_thing->getCurrentPhase()));
    // The widget's colour tints the item.
    if (m_thing->getColor() != getColor())
        m_thing->setColor(getColor());
    drawThingPicture(*m_thing, exact, m_flipDirection);
}

void UIItem::drawCount()
{
    // A display count above 0 replaces the item's own and is shown even at 1. The item's own count
    // appears from 2 up, so a single stackable item has no number.
    const int count = m_displayCount > 0 ? m_displayCount
                                         : (m_thing->isStackable() ? m_thing->getCountOrSubType() : 0);
    const bool shown = m_displayCount > 0 ? count >= 1 : count > 1;
    if (!m_showCount || !shown)
        return;
    const BitmapFontPtr& font = g_gameConfig.getItemCountFont() ? g_gameConfig.getItemCountFont() : getBitmapFont();
    if (font)
        font->drawText(formatCount(count), getRect(), CountColor, Fw::AlignBottomRight);
}

void UIItem::onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode)
{
    // Tags apply in the order written: with no item yet, an item-count placed before the item-id
    // is lost.
    for (const KZMLNodePtr& node : styleNode->children()) {
        const std::string_view tag = node->tag();
        if (tag == "item-id")
            setItemId(node->value<int>());
        else if (tag == "item-count")
            setItemCount(node->value<int>());
        else if (tag == "item-visible")
            setItemVisible(node->value<bool>());
        else if (tag == "virtual")
            setVirtual(node->value<bool>());
        else if (tag == "always-show-count")
            setShowCount(node->value<bool>());
        else if (tag == "flip-direction")
            setFlipDirection(static_cast<uint8_t>(node->value<int>()));
    }
    UIWidget::onStyleApply(styleName, styleNode);
}
