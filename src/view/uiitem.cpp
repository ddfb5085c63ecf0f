#include "view/uiitem.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/logger.h"
#include "features/gameconfig.h"
#include "graphics/alignment.h"
#include "graphics/bitmapfont.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "kzml/kzmlnode.h"
#include "lua/luacalls.h"
#include "world/item.h"

namespace {

const Color CountColor{191, 191, 191, 255};

} // namespace

UIItem::UIItem() { setDraggable(true); }

void UIItem::setItemId(int id)
{
    m_itemId = id;
    m_displayCount = 0;
    if (id == 0)
        m_item = nullptr;
    else if (m_item)
        m_item->setId(static_cast<uint32_t>(id));
    else
        m_item = Item::create(static_cast<uint16_t>(id));
    if (m_item)
        m_item->setShader(m_shaderName);
    callLuaField("onItemChange");
}

void UIItem::setItemCount(int count)
{
    if (m_item)
        m_item->setCount(static_cast<uint16_t>(count));
    callLuaField("onItemChange");
}

void UIItem::setItem(const ItemPtr& item)
{
    m_item = item;
    m_displayCount = 0;
    if (item)
        m_itemId = static_cast<int32_t>(item->getId());
    callLuaField("onItemChange");
}

void UIItem::setFlipDirection(uint8_t direction)
{
    m_flipDirection = direction;
    repaint();
}

int UIItem::getItemId() const { return m_item ? static_cast<int>(m_item->getId()) : 0; }

int UIItem::getItemCount() const
{
    if (!m_item)
        return 0;
    return m_item->isStackable() ? m_item->getCountOrSubType() : 1;
}

int UIItem::getItemSubType() const { return m_item ? m_item->getSubType() : 0; }

int UIItem::getItemCountOrSubType() const { return m_item ? m_item->getCountOrSubType() : 0; }

void UIItem::setShader(const std::string& name)
{
    m_shaderName = name;
    if (m_item)
        m_item->setShader(name);
}

bool UIItem::hasShader() const { return m_item && m_item->getShaderId() != 0; }

std::string UIItem::formatCount(int count)
{
    if (count < 1000)
        return std::to_string(count);
    if (count < 10000)
        return fmt::format("{},{:03d}", count / 1000, count % 1000);
    return fmt::format("{}K", count / 1000);
}

void UIItem::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    const Rect& rect = getRect();
    drawDecorationsBelow(rect);
    if (m_itemVisible && m_item) {
        drawItem();
        drawCount();
    }
    drawDecorationsAbove(rect);
}

void UIItem::drawItem()
{
    if (static_cast<int32_t>(m_item->getId()) != m_itemId)
        m_item->setId(static_cast<uint32_t>(m_itemId));
    const int spriteSize = g_gameConfig.getSpriteSize();
    const int exact = std::max(spriteSize, m_item->getExactSize(0, m_item->getPatternX(), m_item->getPatternY(),
                                                                 m_item->getPatternZ(), m_item->getCurrentPhase()));
    // A picture larger than a texture can hold draws nothing; said once.
    const int maxSize = g_graphics.getMaxTextureSize();
    if (maxSize > 0 && exact > maxSize) {
        if (!m_warnedOversize)
            g_logger.error("UIItem: item {} is {} pixels wide, more than a texture holds ({})", m_itemId, exact, maxSize);
        m_warnedOversize = true;
        return;
    }
    g_drawPool.bindFrameBuffer(Size(exact, exact), Color::white);
    if (m_item->getColor() != getColor())
        m_item->setColor(getColor());
    const Point origin(exact - spriteSize, exact - spriteSize);
    m_item->draw(origin + m_item->getDisplacement(), true, nullptr);
    g_drawPool.releaseFrameBuffer(getPaddingRect(), m_flipDirection);
}

void UIItem::drawCount()
{
    const int count = m_displayCount > 0 ? m_displayCount
                                         : (m_item->isStackable() ? m_item->getCountOrSubType() : 0);
    const bool shown = m_displayCount > 0 ? count >= 1 : count > 1;
    if (!m_showCount || !shown)
        return;
    const BitmapFontPtr& font = g_gameConfig.getItemCountFont() ? g_gameConfig.getItemCountFont() : getBitmapFont();
    if (font)
        font->drawText(formatCount(count), getRect(), CountColor, Fw::AlignBottomRight);
}

void UIItem::onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode)
{
    for (const KZMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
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
