/*
 * Builds a texture from a sprite id when the id is set, and draws it in the foreground pass
 * between the widget's decorations. An id without an image is still kept, so getSpriteId() can be
 * nonzero while hasSprite() is false.
 */
#include "view/uisprite.h"

#include "graphics/drawpoolmanager.h"
#include "graphics/texture.h"
#include "kzml/kzmlnode.h"
#include "things/spritemanager.h"

void UISprite::setSpriteId(int id)
{
    if (!g_sprites.isLoaded())
        return;
    m_spriteId = static_cast<uint16_t>(id);
    // The old texture goes first, so neither id 0 nor an id without an image leaves the previous
    // sprite showing.
    m_texture = nullptr;
    if (m_spriteId == 0)
        return;
    if (const ImagePtr image = g_sprites.getSpriteImage(m_spriteId)) {
        m_texture = std::make_shared<Texture>(image, false, false);
        m_texture->allowAtlasCache();
    }
}

void UISprite::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    const Rect& rect = getRect();
    drawDecorationsBelow(rect);
    if (m_spriteVisible && m_texture)
        g_drawPool.addTexturedRect(getPaddingRect(), m_texture, Rect(Point(0, 0), m_texture->getSize()), m_spriteColor);
    drawDecorationsAbove(rect);
}

void UISprite::onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode)
{
    // The base style is applied before the sprite's own tags are read.
    UIWidget::onStyleApply(styleName, styleNode);
    for (const KZMLNodePtr& node : styleNode->children()) {
        const std::string_view tag = node->tag();
        if (tag == "sprite-id")
            setSpriteId(node->value<int>());
        else if (tag == "sprite-visible")
            m_spriteVisible = node->value<bool>();
        else if (tag == "sprite-color")
            setSpriteColor(node->value<Color>());
    }
}
