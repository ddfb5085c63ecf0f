#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "view/uigamewidget.h"
#include "world/declarations.h"

// One game item, drawn off-screen and scaled into the padding rectangle,
// with its count in the bottom-right corner. The widget either wraps an item
// the game holds (setItem) or makes its own (setItemId); either way the id it
// was given is put back on the item at every draw.
class UIItem : public UIGameWidget
{
public:
    UIItem();

    void setItemId(int id);
    void setItemCount(int count);
    void setItemSubType(int subType) { setItemCount(subType); }
    void setItemVisible(bool visible) { m_itemVisible = visible; }
    void setItem(const ItemPtr& item);
    void setVirtual(bool isVirtual) { m_virtual = isVirtual; }
    void setShowCount(bool show) { m_showCount = show; }
    void setDisplayCount(int count) { m_displayCount = count; }
    void clearItem() { setItemId(0); }
    // 0: as drawn; 1: mirrored left to right; 2: top to bottom.
    void setFlipDirection(uint8_t direction);

    int getItemId() const;
    int getItemCount() const;
    int getItemSubType() const;
    int getItemCountOrSubType() const;
    const ItemPtr& getItem() const { return m_item; }
    bool isVirtual() const { return m_virtual; }
    bool isItemVisible() const { return m_itemVisible; }
    uint8_t getFlipDirection() const { return m_flipDirection; }

    // The shader goes on the item, never on the widget's decorations.
    void setShader(const std::string& name) override;
    bool hasShader() const override;

    // 999, "1,000", "1,005", "10K", "1000K".
    static std::string formatCount(int count);

    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode) override;

private:
    void drawItem();
    void drawCount();

    std::string m_shaderName;
    ItemPtr m_item;
    int32_t m_itemId{0};
    bool m_virtual{false};
    bool m_itemVisible{true};
    bool m_showCount{true};
    bool m_warnedOversize{false};
    int32_t m_displayCount{0};
    uint8_t m_flipDirection{0};
};
