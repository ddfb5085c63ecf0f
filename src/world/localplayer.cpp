/*
 * Stores the local player's stats, inventory and balances and tells Lua when they change. Most
 * setters hand changeAndRaise the name of a callback, the stored fields as references and the new
 * values in the same order; setResourceBalance does the comparison, the store and the call itself.
 * The getters answer with an empty or zero value for slots, skills and balances that are not
 * there. A separate part keeps the walk lock, an expiry time on the frame clock, which setHealth
 * sets on death.
 */
#include "world/localplayer.h"

#include <algorithm>
#include <cstdlib>

#include "core/clock.h"
#include "core/logger.h"
#include "lua/luacalls.h"
#include "world/container.h"
#include "world/item.h"
#include "world/luastatechange.h"
#include "world/map.h"
#include "world/worldlookups.h"

namespace {

// The item is one of that id and tier.
bool isItemOf(const ItemPtr& item, uint16_t itemId, uint8_t tier)
{
    // The tier must match too, so the same item of another tier is a different one here. An empty
    // slot matches nothing.
    return item && item->getId() == itemId && item->getTier() == tier;
}

} // namespace

ItemPtr LocalPlayer::getInventoryItem(Kvn::InventorySlot slot) const
{
    return slot < m_inventory.size() ? m_inventory[slot] : nullptr;
}

const LocalPlayer::SkillRecord& LocalPlayer::skillRecord(Kvn::Skill skill) const
{
    // Static, so that the returned reference stays valid after the call. The record is shared by
    // all bad skill numbers and has to stay empty.
    static const SkillRecord s_none;
    return skill < m_skills.size() ? m_skills[skill] : s_none;
}

LocalPlayer::SkillRecord* LocalPlayer::validSkill(Kvn::Skill skill)
{
    // The setters come through here and not through skillRecord: a bad number gives null and a log
    // entry, and nothing is written to the shared empty record.
    if (skill < m_skills.size())
        return &m_skills[skill];
    g_logger.traceError("invalid skill");
    return nullptr;
}

uint64_t LocalPlayer::getResourceBalance(Kvn::ResourceTypes_t type) const
{
    // Uses find because the subscript operator would add an entry for each type asked about.
    const auto it = m_resourceBalances.find(type);
    return it == m_resourceBalances.end() ? 0 : it->second;
}

uint64_t LocalPlayer::getTotalMoney() const
{
    // Balance types 0 and 1 together make up the money; a type without an entry adds 0.
    return getResourceBalance(Kvn::ResourceTypes_t{0}) + getResourceBalance(Kvn::ResourceTypes_t{1});
}

void LocalPlayer::setHealth(uint32_t health, uint32_t maxHealth)
{
    // A false result ends the call here, so the walk lock below is not renewed by it.
    if (!changeAndRaise(*this, "onHealthChange", std::tie(m_health, m_maxHealth), std::tuple(health, maxHealth)))
        return;
    if (getHealthPercent() != 0)
        return;
    // A dead player stands still for a moment.
    if (isPreWalking())
        stopWalk();
    // Holds walking for 250 ms from now, unless a longer lock is already running.
    lockWalk(250);
}

void LocalPlayer::setMana(uint32_t mana, uint32_t maxMana)
{
    // Value and maximum go as one pair, so a change of either or both raises one callback and not
    // two.
    changeAndRaise(*this, "onManaChange", std::tie(m_mana, m_maxMana), std::tuple(mana, maxMana));
}

void LocalPlayer::setManaShield(uint32_t manaShield, uint32_t maxManaShield)
{
    changeAndRaise(*this, "onManaShieldChange", std::tie(m_manaShield, m_maxManaShield),
                   std::tuple(manaShield, maxManaShield));
}

void LocalPlayer::setLevel(uint16_t level, uint8_t levelPercent)
{
    changeAndRaise(*this, "onLevelChange", std::tie(m_level, m_levelPercent), std::tuple(level, levelPercent));
}

void LocalPlayer::setMagicLevel(uint16_t magicLevel, uint16_t percent)
{
    changeAndRaise(*this, "onMagicLevelChange", std::tie(m_magicLevel, m_magicLevelPercent),
                   std::tuple(magicLevel, percent));
}

void LocalPlayer::setBaseMagicLevel(uint16_t level)
{
    changeAndRaise(*this, "onBaseMagicLevelChange", std::tie(m_baseMagicLevel), std::tuple(level));
}

void LocalPlayer::setSkill(Kvn::Skill skill, uint16_t level, uint16_t levelPercent)
{
    // One callback serves every skill, so the skill's number goes along in a tuple of its own,
    // outside the values that are compared.
    if (SkillRecord* record = validSkill(skill))
        changeAndRaise(*this, "onSkillChange", std::tie(record->level, record->levelPercent),
                       std::tuple(level, levelPercent), ChangePasses::NewAndOld, std::tuple(static_cast<int>(skill)));
}

void LocalPlayer::setBaseSkill(Kvn::Skill skill, uint16_t baseLevel)
{
    // The base level has its own callback and leaves the level and its percentage alone.
    if (SkillRecord* record = validSkill(skill))
        changeAndRaise(*this, "onBaseSkillChange", std::tie(record->baseLevel), std::tuple(baseLevel),
                       ChangePasses::NewAndOld, std::tuple(static_cast<int>(skill)));
}

void LocalPlayer::setExperience(uint64_t experience)
{
    changeAndRaise(*this, "onExperienceChange", std::tie(m_experience), std::tuple(experience));
}

void LocalPlayer::setFreeCapacity(uint32_t capacity)
{
    changeAndRaise(*this, "onFreeCapacityChange", std::tie(m_freeCapacity), std::tuple(capacity));
}

void LocalPlayer::setTotalCapacity(uint32_t capacity)
{
    changeAndRaise(*this, "onTotalCapacityChange", std::tie(m_totalCapacity), std::tuple(capacity));
}

void LocalPlayer::setSoul(uint8_t soul)
{
    changeAndRaise(*this, "onSoulChange", std::tie(m_soul), std::tuple(soul));
}

void LocalPlayer::setStamina(uint16_t stamina)
{
    changeAndRaise(*this, "onStaminaChange", std::tie(m_stamina), std::tuple(stamina));
}

void LocalPlayer::setStates(uint64_t states)
{
    changeAndRaise(*this, "onStatesChange", std::tie(m_states), std::tuple(states));
}

void LocalPlayer::setBlessings(uint16_t blessings)
{
    changeAndRaise(*this, "onBlessingsChange", std::tie(m_blessings), std::tuple(blessings));
}

void LocalPlayer::setPremium(bool premium)
{
    changeAndRaise(*this, "onPremiumChange", std::tie(m_premium), std::tuple(premium), ChangePasses::NewOnly);
}

void LocalPlayer::setHarmony(uint8_t harmony)
{
    storeAndRaise(*this, "onHarmonyChange", m_harmony, harmony);
}

void LocalPlayer::setSerene(bool serene)
{
    storeAndRaise(*this, "onSereneChange", m_serene, serene);
}

void LocalPlayer::setOfflineTrainingTime(uint16_t time)
{
    changeAndRaise(*this, "onOfflineTrainingChange", std::tie(m_offlineTrainingTime), std::tuple(time));
}

void LocalPlayer::setRegenerationTime(uint16_t time)
{
    changeAndRaise(*this, "onRegenerationChange", std::tie(m_regenerationTime), std::tuple(time));
}

void LocalPlayer::setAttackInfo(uint16_t attack, uint8_t element)
{
    // The tuple must list its values in the order in which tieAll gives the struct's fields,
    // because they are paired by place and not by name.
    changeAndRaise(*this, "onAttackInfoChange", tieAll(m_attackInfo), std::tuple(attack, element),
                   ChangePasses::NewOnly);
}

void LocalPlayer::setConvertedDamage(double damage, uint8_t element)
{
    changeAndRaise(*this, "onConvertedDamageChange", tieAll(m_convertedDamage), std::tuple(damage, element),
                   ChangePasses::NewOnly);
}

void LocalPlayer::setFlatDamageHealing(uint16_t flat)
{
    changeAndRaise(*this, "onFlatDamageHealingChange", std::tie(m_flatDamageHealing), std::tuple(flat),
                   ChangePasses::NewOnly);
}

void LocalPlayer::setDefenseInfo(uint16_t defense, uint16_t armor, double mitigation, double dodge, uint16_t reflection)
{
    // Numbers convert into each other silently, so swapping two of these five would still compile
    // and fill the wrong fields.
    changeAndRaise(*this, "onDefenseInfoChange", tieAll(m_defenseInfo),
                   std::tuple(defense, armor, mitigation, dodge, reflection), ChangePasses::NewOnly);
}

void LocalPlayer::setImbuements(const std::array<double, 5>& values)
{
    // A std::array can stand in for the tuple: its five elements pair with the five tied fields in
    // order.
    changeAndRaise(*this, "onImbuementsChange", tieAll(m_imbuements), values, ChangePasses::NewOnly);
}

void LocalPlayer::setForgeBonuses(const std::array<double, 3>& values)
{
    changeAndRaise(*this, "onForgeBonusesChange", tieAll(m_forgeBonuses), values, ChangePasses::NewOnly);
}

void LocalPlayer::setCombatAbsorbValues(const std::map<uint8_t, double>& values)
{
    // The whole map is one value: elements missing from the new map disappear instead of keeping
    // their old absorption.
    changeAndRaise(*this, "onCombatAbsorbValuesChange", std::tie(m_combatAbsorbValues), std::tuple(values),
                   ChangePasses::NewOnly);
}

void LocalPlayer::setExperienceRate(uint8_t type, uint16_t rate)
{
    // A first rate of 0 only makes the entry.
    uint16_t& stored = m_experienceRates[type];
    // The reference leads into the map, so the new rate lands in the entry itself. The type's
    // number goes along to tell the rates apart in the one callback.
    changeAndRaise(*this, "onExperienceRateChange", std::tie(stored), std::tuple(rate), ChangePasses::NewOnly,
                   std::tuple(type));
}

void LocalPlayer::setInventoryItem(Kvn::InventorySlot slot, const ItemPtr& item)
{
    // Must come before the subscript below, which does not check its range.
    if (slot >= m_inventory.size()) {
        g_logger.traceError("invalid slot");
        return;
    }
    // Items are compared as pointers: putting the same object back after changing its count is no
    // change, while an equal item in a new object is one. A null item empties the slot.
    changeAndRaise(*this, "onInventoryChange", std::tie(m_inventory[slot]), std::tuple(item), ChangePasses::NewAndOld,
                   std::tuple(static_cast<int>(slot)));
}

void LocalPlayer::setResourceBalance(Kvn::ResourceTypes_t type, uint64_t value)
{
    // A type without an entry reads as 0, so a first balance of 0 neither makes an entry nor
    // raises the callback.
    const uint64_t old = getResourceBalance(type);
    if (old == value)
        return;
    // Stored before the call, so a handler that asks for the balance or the total money already
    // gets the new value.
    m_resourceBalances[type] = value;
    g_lua.callGlobalField("g_game", "onResourcesBalanceChange", value, old, static_cast<int>(type));
}

uint32_t LocalPlayer::getInventoryCount(uint16_t itemId, uint8_t tier) const
{
    if (itemId == 0)
        return 0;
    // A listed count wins over counting, even when it is 0.
    if (const auto it = m_inventoryCounts.find({itemId, tier}); it != m_inventoryCounts.end())
        return it->second;
    uint32_t count = 0;
    const auto add = [&](const ItemPtr& item) {
        // A stack adds its count and any other item 1: a stack of 40 in a slot and one of 25 in a
        // container make 65.
        if (isItemOf(item, itemId, tier))
            count += static_cast<uint32_t>(item->getCount());
    };
    std::for_each(m_inventory.begin(), m_inventory.end(), add);
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int id = 0; id <= UINT8_MAX; ++id) {
        // Items in a container that has no id here are not counted; the bag holding them still
        // counts as an item itself.
        if (const ContainerPtr container = g_worldLookups.findContainer(static_cast<uint8_t>(id)))
            std::for_each(container->getItems().begin(), container->getItems().end(), add);
    }
    return count;
}

bool LocalPlayer::hasEquippedItemId(uint16_t itemId, uint8_t tier) const
{
    // Looks at the equipment slots alone, while getInventoryCount takes in containers as well.
    return itemId != 0 && std::any_of(m_inventory.begin(), m_inventory.end(),
                                      [&](const ItemPtr& item) { return isItemOf(item, itemId, tier); });
}

bool LocalPlayer::hasSight(const Position& position) const
{
    // Sight ends one tile inside the aware range and is the same on both sides: a left of 8 and a
    // top of 6 give 7 columns and 5 rows each way, on the player's own floor. The 64-bit
    // differences cannot overflow.
    const AwareRange& range = g_map.getAwareRange();
    return position.z == m_position.z && std::abs(int64_t{m_position.x} - position.x) <= range.left - 1 &&
           std::abs(int64_t{m_position.y} - position.y) <= range.top - 1;
}

void LocalPlayer::takeScreenshot(uint8_t type)
{
    // Nothing is captured here; the type is passed on to the Lua callback.
    g_lua.callGlobalField("LocalPlayer", "onTakeScreenshot", type);
}

void LocalPlayer::lockWalk(uint16_t millis)
{
    // A lock can be lengthened but not cut short: with an expiry of 1250, a lock of 100 ms at 1100
    // would end at 1200, so 1250 stays.
    m_walkLockExpiration = std::max(m_walkLockExpiration, g_clock.millis() + millis);
}

bool LocalPlayer::isWalkLocked() const
{
    // An expiry of 0 means that no lock was set. The lock is over in the very millisecond of its
    // expiry.
    return m_walkLockExpiration != 0 && g_clock.millis() < m_walkLockExpiration;
}
