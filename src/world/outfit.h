#pragma once

#include <cstdint>
#include <string>

#include "stdext/color.h"
#include "things/thingtypeattr.h"

// The colour of a colour id of the game's 133-entry outfit table; ids of
// 133 and above give the colour of 0 (white).
Color getOutfitColor(int id);

// What a creature looks like: a creature look type with four colours and
// addons, or an item, effect or missile look, plus a mount, the newer look
// extras and a shader name. A value type.
class Outfit
{
public:
    // The category of an outfit nothing has set.
    static constexpr uint8_t NoCategory = ThingLastCategory;
    // The look the server sends for a creature that cannot be seen.
    static constexpr uint16_t InvisibleItemLookType = 13;

    uint8_t getCategory() const { return m_category; }
    void setCategory(uint8_t category) { m_category = category; }
    bool isTemporary() const { return m_temporary; }
    void setTemporary(bool temporary) { m_temporary = temporary; }
    uint16_t getLookType() const { return m_lookType; }
    void setLookType(uint16_t lookType) { m_lookType = lookType; }
    uint16_t getItemLookType() const { return m_itemLookType; }
    void setItemLookType(uint16_t itemLookType) { m_itemLookType = itemLookType; }
    uint16_t getMount() const { return m_mount; }
    void setMount(uint16_t mount) { m_mount = mount; }
    bool hasMount() const { return m_mount != 0; }
    uint16_t getFamiliar() const { return m_familiar; }
    void setFamiliar(uint16_t familiar) { m_familiar = familiar; }
    uint16_t getWings() const { return m_wings; }
    void setWings(uint16_t wings) { m_wings = wings; }
    uint16_t getAura() const { return m_aura; }
    void setAura(uint16_t aura) { m_aura = aura; }
    uint16_t getEffect() const { return m_effect; }
    void setEffect(uint16_t effect) { m_effect = effect; }
    const std::string& getShader() const { return m_shader; }
    void setShader(const std::string& shader) { m_shader = shader; }
    uint8_t getAddons() const { return m_addons; }
    void setAddons(uint8_t addons) { m_addons = addons; }
    // Pattern y `pattern` is drawn: 0 always, k + 1 with addon bit k.
    bool showsPatternY(int pattern) const { return pattern == 0 || (pattern <= 8 && (m_addons >> (pattern - 1)) & 1); }

    // Each stores the id and its colour; an unchanged id computes nothing.
    void setHead(uint8_t id);
    void setBody(uint8_t id);
    void setLegs(uint8_t id);
    void setFeet(uint8_t id);
    uint8_t getHead() const { return m_head; }
    uint8_t getBody() const { return m_body; }
    uint8_t getLegs() const { return m_legs; }
    uint8_t getFeet() const { return m_feet; }
    const Color& getHeadColor() const { return m_headColor; }
    const Color& getBodyColor() const { return m_bodyColor; }
    const Color& getLegsColor() const { return m_legsColor; }
    const Color& getFeetColor() const { return m_feetColor; }

    // An effect look of item look type 13: the server hides the creature.
    bool isInvisible() const
    {
        return m_category == ThingCategoryEffect && m_itemLookType == InvisibleItemLookType;
    }

    // The look only: the temporary flag and the colours (which follow the
    // ids) take no part.
    bool operator==(const Outfit& other) const;
    bool operator!=(const Outfit& other) const { return !(*this == other); }

private:
    std::string m_shader;
    Color m_headColor{Color::white};
    Color m_bodyColor{Color::white};
    Color m_legsColor{Color::white};
    Color m_feetColor{Color::white};
    uint16_t m_lookType{0};
    uint16_t m_itemLookType{0};
    uint16_t m_mount{0};
    uint16_t m_familiar{0};
    uint16_t m_wings{0};
    uint16_t m_aura{0};
    uint16_t m_effect{0};
    uint8_t m_category{NoCategory};
    uint8_t m_head{0};
    uint8_t m_body{0};
    uint8_t m_legs{0};
    uint8_t m_feet{0};
    uint8_t m_addons{0};
    bool m_temporary{false};
};
