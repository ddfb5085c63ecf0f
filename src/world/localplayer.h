#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "world/pathfind.h"
#include "world/player.h"
#include "world/playerenums.h"

// The creature the user plays: besides being a player it keeps the
// character's state as the server reports it and tells its Lua object of
// every change (the new values first, then the old ones).
class LocalPlayer : public Player
{
public:
    struct SkillRecord
    {
        uint16_t level{0};
        uint16_t baseLevel{0};
        uint16_t levelPercent{0};
    };
    // (item id, tier) -> count, as the server lists the inventory.
    using InventoryCounts = std::map<std::pair<uint16_t, uint8_t>, uint32_t>;

    bool isLocalPlayer() const override { return true; }

    bool isPremium() const { return m_premium; }
    bool isKnown() const { return m_known; }
    bool isSerene() const { return m_serene; }
    bool isSupplyStashAvailable() const { return m_supplyStashAvailable; }
    // None for an empty slot or one past the inventory.
    ItemPtr getInventoryItem(Kvn::InventorySlot slot) const;
    uint16_t getSkillLevel(Kvn::Skill skill) const { return skillRecord(skill).level; }
    uint16_t getSkillBaseLevel(Kvn::Skill skill) const { return skillRecord(skill).baseLevel; }
    uint16_t getSkillLevelPercent(Kvn::Skill skill) const { return skillRecord(skill).levelPercent; }
    // 0 for a kind the server never reported.
    uint64_t getResourceBalance(Kvn::ResourceTypes_t type) const;
    uint64_t getTotalMoney() const;
    uint64_t getStates() const { return m_states; }
    uint16_t getBlessings() const { return m_blessings; }
    uint32_t getFreeCapacity() const { return m_freeCapacity; }
    uint32_t getTotalCapacity() const { return m_totalCapacity; }
    uint32_t getHealth() const { return m_health; }
    uint32_t getMaxHealth() const { return m_maxHealth; }
    uint64_t getExperience() const { return m_experience; }
    uint16_t getLevel() const { return m_level; }
    uint8_t getLevelPercent() const { return m_levelPercent; }
    uint32_t getMana() const { return m_mana; }
    uint32_t getMaxMana() const { return m_maxMana; }
    uint32_t getManaShield() const { return m_manaShield; }
    uint32_t getMaxManaShield() const { return m_maxManaShield; }
    uint16_t getMagicLevel() const { return m_magicLevel; }
    uint16_t getMagicLevelPercent() const { return m_magicLevelPercent; }
    uint16_t getBaseMagicLevel() const { return m_baseMagicLevel; }
    uint8_t getSoul() const { return m_soul; }
    uint16_t getStamina() const { return m_stamina; }
    uint16_t getRegenerationTime() const { return m_regenerationTime; }
    uint16_t getOfflineTrainingTime() const { return m_offlineTrainingTime; }
    uint16_t getStoreExpBoostTime() const { return m_storeExpBoostTime; }
    uint8_t getHarmony() const { return m_harmony; }
    const std::vector<uint16_t>& getSpells() const { return m_spells; }

    // Each raises its "on...Change" event only when a value changes.
    void setHealth(uint32_t health, uint32_t maxHealth);
    void setMana(uint32_t mana, uint32_t maxMana);
    void setManaShield(uint32_t manaShield, uint32_t maxManaShield);
    void setLevel(uint16_t level, uint8_t levelPercent);
    void setMagicLevel(uint16_t magicLevel, uint16_t percent);
    void setBaseMagicLevel(uint16_t level);
    // A skill past the table is logged and changes nothing.
    void setSkill(Kvn::Skill skill, uint16_t level, uint16_t levelPercent);
    void setBaseSkill(Kvn::Skill skill, uint16_t baseLevel);
    void setExperience(uint64_t experience);
    void setFreeCapacity(uint32_t capacity);
    void setTotalCapacity(uint32_t capacity);
    void setSoul(uint8_t soul);
    void setStamina(uint16_t stamina);
    void setStates(uint64_t states);
    void setBlessings(uint16_t blessings);
    void setPremium(bool premium);
    // These two raise their event on every call.
    void setHarmony(uint8_t harmony);
    void setSerene(bool serene);
    void setOfflineTrainingTime(uint16_t time);
    void setRegenerationTime(uint16_t time);
    void setStatField(uint16_t storeExpBoostTime) { m_storeExpBoostTime = storeExpBoostTime; }
    void setKnown(bool known) { m_known = known; }
    void setSupplyStashAvailable(bool available) { m_supplyStashAvailable = available; }
    void setSpells(std::vector<uint16_t> spells) { m_spells = std::move(spells); }
    // These pass only the new values.
    void setAttackInfo(uint16_t attack, uint8_t element);
    void setConvertedDamage(double damage, uint8_t element);
    void setFlatDamageHealing(uint16_t flat);
    void setDefenseInfo(uint16_t defense, uint16_t armor, double mitigation, double dodge, uint16_t reflection);
    void setImbuements(const std::array<double, 5>& values);
    void setForgeBonuses(const std::array<double, 3>& values);
    void setCombatAbsorbValues(const std::map<uint8_t, double>& values);
    void setExperienceRate(uint8_t type, uint16_t rate);
    // A slot past the inventory is logged and changes nothing.
    void setInventoryItem(Kvn::InventorySlot slot, const ItemPtr& item);
    // Raises onResourcesBalanceChange(value, old, type) on g_game.
    void setResourceBalance(Kvn::ResourceTypes_t type, uint64_t value);
    void setInventoryCounts(InventoryCounts counts) { m_inventoryCounts = std::move(counts); }

    // The server's count for (id, tier) when it listed one; otherwise what
    // the inventory and the open containers hold.
    uint32_t getInventoryCount(uint16_t itemId, uint8_t tier) const;
    bool hasEquippedItemId(uint16_t itemId, uint8_t tier) const;
    // Within the map's aware range around the confirmed position, on its
    // floor, short of the range's last column and row.
    bool hasSight(const Position& position) const;

    // Raises onTakeScreenshot(type) on the Lua class table LocalPlayer.
    static void takeScreenshot(uint8_t type);

    // Walking is refused until `millis` from now (a lock only extends).
    void lockWalk(uint16_t millis);
    void unlockWalk() { m_walkLockExpiration = 0; }
    bool isWalkLocked() const;
    // Steps shown ahead of the server that it has not confirmed yet.
    bool isPreWalking() const { return !m_predictedPositions.empty(); }
    size_t getPredictedStepCount() const { return m_predictedPositions.size(); }
    // The server placed the player: its unconfirmed steps are dropped.
    void clearPredictedPositions() { m_predictedPositions.clear(); }
    // The position the client last knew: the newest predicted, else its own.
    Position getLastPredictedPosition() const
    {
        return m_predictedPositions.empty() ? m_position : m_predictedPositions.back();
    }

    // Walking ahead of the server (localplayerwalk.cpp). The position it
    // reports is the newest predicted one; the map keeps the confirmed one.
    Position getPosition() const override { return getLastPredictedPosition(); }
    const Position& getConfirmedPosition() const { return m_position; }
    // Whether a new step may start now; the caller asks before preWalk.
    bool canWalk(bool ignoreLock = false);
    // Shows one step towards `direction` before the server confirms it.
    void preWalk(Kvn::Direction direction);
    // The server refused a step: the predictions go, walking locks for a
    // moment and a running auto walk searches again.
    void cancelWalk(Kvn::Direction direction = Kvn::InvalidDirection);
    // Searches a path to `destination` and hands it to the game; always true.
    bool autoWalk(const Position& destination, bool retry = false);
    void stopAutoWalk();
    bool isAutoWalking() const { return m_autoWalkDestination != Position(); }
    // The running step is the server's, not a predicted one.
    bool isServerWalking() const { return m_serverWalking; }
    // (Re)arms the timeout that drops the steps the server does not confirm.
    void registerAdjustInvalidPosEvent();

    void walk(const Position& oldPosition, const Position& newPosition) override;
    void terminateWalk() override;
    void onWalking() override;
    void onPositionChange(const Position& newPosition, const Position& oldPosition) override;

private:
    const SkillRecord& skillRecord(Kvn::Skill skill) const;
    // The record of a skill the table holds; none, logged, otherwise.
    SkillRecord* validSkill(Kvn::Skill skill);
    // True when a cancel turns into a new search of the running auto walk.
    bool retryAutoWalk();
    void scheduleAutoWalk(const Position& destination, int32_t delay);
    void onPathFound(const PathFindResult& result);

    std::array<ItemPtr, Kvn::InventorySlotCount> m_inventory;
    std::array<SkillRecord, Kvn::SkillCount> m_skills{};
    std::unordered_map<uint8_t, uint64_t> m_resourceBalances;
    std::map<uint8_t, double> m_combatAbsorbValues;
    std::map<uint8_t, uint16_t> m_experienceRates;
    InventoryCounts m_inventoryCounts;
    std::vector<uint16_t> m_spells;
    std::tuple<uint16_t, uint8_t> m_attackInfo{};
    std::tuple<double, uint8_t> m_convertedDamage{};
    std::tuple<uint16_t, uint16_t, double, double, uint16_t> m_defenseInfo{};
    std::array<double, 5> m_imbuements{};
    std::array<double, 3> m_forgeBonuses{};
    Position m_autoWalkResumePosition;
    Position m_autoWalkDestination;
    std::deque<Position> m_predictedPositions;
    ScheduledEventPtr m_adjustEvent;
    ScheduledEventPtr m_autoWalkRetryEvent;
    int64_t m_walkLockExpiration{0};
    uint64_t m_states{0};
    uint64_t m_experience{0};
    uint32_t m_freeCapacity{0};
    uint32_t m_totalCapacity{0};
    uint32_t m_health{0};
    uint32_t m_maxHealth{0};
    uint32_t m_mana{0};
    uint32_t m_maxMana{0};
    uint32_t m_manaShield{0};
    uint32_t m_maxManaShield{0};
    uint16_t m_blessings{0};
    uint16_t m_level{0};
    uint16_t m_magicLevel{0};
    uint16_t m_magicLevelPercent{0};
    uint16_t m_baseMagicLevel{0};
    uint16_t m_stamina{0};
    uint16_t m_regenerationTime{0};
    uint16_t m_offlineTrainingTime{0};
    uint16_t m_storeExpBoostTime{0};
    uint16_t m_flatDamageHealing{0};
    uint8_t m_levelPercent{0};
    uint8_t m_soul{0};
    uint8_t m_harmony{0};
    bool m_premium{false};
    bool m_known{false};
    bool m_serene{false};
    bool m_supplyStashAvailable{false};
    bool m_serverWalking{false};
    uint8_t m_autoWalkRetries{0};
};
