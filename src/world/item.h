#pragma once

#include <cstdint>
#include <string>

#include "world/thing.h"

// Every object of the world that is not a creature, effect or missile. Its
// count or sub-type, its position and its tile choose the pattern it shows.
class Item : public Thing
{
public:
    // Counted as a change of look: a record of what a tile drew knows its
    // things by address, which a new item may take over.
    Item();
    static ItemPtr create(uint16_t id);
    ItemPtr clone() const;

    void draw(const Point& dest, bool drawThings, LightReceiver* lightView) override;
    void drawWithType(ThingType* type, const Point& dest, bool drawThings, LightReceiver* lightView) override;
    void drawLight(const Point& dest, LightReceiver* lightView) override;
    // Ids outside the item types store 0.
    void setId(uint32_t id) override;
    bool isItem() const override { return true; }
    bool hasSteadyLook(const ThingType* type) const override;
    // An item takes its place as every thing does and does nothing when it
    // joins or leaves a tile: final, so that a tile calls these directly.
    void setPosition(const Position& position, uint8_t stackPos = 0) final { Thing::setPosition(position, stackPos); }
    void onAppear() final {}
    void onDisappear() final {}
    int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int phase = 0) override;
    void onPositionChange(const Position&, const Position&) override { updatePatterns(); }
    ThingType* getThingType() const override;

    int getCount() const { return isStackable() ? m_countOrSubType : 1; }
    uint16_t getCountOrSubType() const { return m_countOrSubType; }
    int getSubType() const;
    void setCount(uint16_t count);
    // Fills the value in without choosing the pattern again.
    void setCountOrSubType(uint16_t value) { m_countOrSubType = value; }
    uint8_t getTier() const { return m_tier; }
    void setTier(uint8_t tier) { m_tier = tier; }
    uint32_t getCharges() const { return m_charges; }
    void setCharges(uint32_t charges) { m_charges = charges; }
    uint32_t getDurationTime() const { return m_duration; }
    void setDurationTime(uint32_t duration) { m_duration = duration; }
    const std::string& getTooltip() const { return m_tooltip; }
    void setTooltip(const std::string& tooltip) { m_tooltip = tooltip; }
    const Color& getColor() const { return m_color; }
    void setColor(const Color& color);
    uint8_t getPatternX() const { return m_numPatternX; }
    uint8_t getPatternY() const { return m_numPatternY; }
    uint8_t getPatternZ() const { return m_numPatternZ; }

    bool hasWearOut() const { return type() && type()->hasWearOut(); }
    bool hasClockExpire() const { return type() && type()->hasClockExpire(); }
    bool hasExpire() const { return type() && type()->hasExpire(); }
    bool hasExpireStop() const { return type() && type()->hasExpireStop(); }

    int getCurrentPhase() const;

private:
    ThingType* type() const { return getThingType(); }
    void updatePatterns();
    void choosePatterns();
    int phaseOf(const ThingType& type) const;
    void internalDraw(DrawPool& pool, ThingType& type, int phase, const Point& dest, const Color& color,
                      bool drawThings, bool replaceColor, LightReceiver* lightView);

    // First, in the line of the thing's last fields a draw reads.
    Color m_color{Color::white};
    uint16_t m_countOrSubType{0};
    uint32_t m_duration{0};
    uint32_t m_charges{0};
    uint8_t m_tier{0};
    std::string m_tooltip;
};
