#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "view/uithingwidget.h"
#include "world/item.h"

// One game item, drawn off-screen and scaled into the padding rectangle,
// with its count in the bottom-right corner. The widget either wraps an item
// the game holds (setItem) or makes its own (setItemId); either way the id it
// was given is put back on the item at every draw.
class UIItem : public UIThingWidget<Item>
{
public:
    void setItemId(int id);
    void setItemCount(int count);
    void setItemSubType(int subType) { setItemCount(subType); }
    void setItemVisible(bool visible) { m_visible = visible; }
    void setItem(const ItemPtr& item);
    void setShowCount(bool show) { m_showCount = show; }
    void setDisplayCount(int count) { m_displayCount = count; }
    void clearItem() { setItemId(0); }
    // 0: as drawn; 1: mirrored left to right; 2: top to bottom.
    void setFlipDirection(uint8_t direction);

    int getItemId() const;
    int getItemCount() const;
    int getItemSubType() const;
    int getItemCountOrSubType() const;
    const ItemPtr& getItem() const { return m_thing; }
    bool isItemVisible() const { return m_visible; }
    uint8_t getFlipDirection() const { return m_flipDirection; }

    // 999, "1,000", "1,005", "10K", "1000K".
    static std::string formatCount(int count);

    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode) override;

private:
    void drawItem();
    void drawCount();

    int32_t m_itemId{0};
    bool m_showCount{true};
    int32_t m_displayCount{0};
    uint8_t m_flipDirection{0};
};
