#pragma once

#include <cstdint>
#include <string>

#include "graphics/declarations.h"
#include "stdext/color.h"
#include "view/uigamewidget.h"

// One sprite of the sprite files by its id, stretched to the padding
// rectangle in its own colour.
class UISprite : public UIGameWidget
{
public:
    // Nothing happens until the sprite files are loaded; 0 empties it.
    void setSpriteId(int id);
    void clearSprite() { setSpriteId(0); }
    int getSpriteId() const { return m_spriteId; }
    void setSpriteColor(const Color& color) { m_spriteColor = color; }
    bool hasSprite() const { return m_texture != nullptr; }

    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode) override;

private:
    TexturePtr m_texture;
    uint16_t m_spriteId{0};
    Color m_spriteColor{Color::white};
    bool m_spriteVisible{true};
};
