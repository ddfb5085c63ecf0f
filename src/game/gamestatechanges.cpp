// The player's modes, PvP counters, VIP list and outfit window as the
// server reports them: stored, then raised on g_game.
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/gameluacasts.h"
#include "lua/luavaluecasts.h"
#include "world/attachedeffect.h"
#include "world/creature.h"
#include "world/localplayer.h"
#include "world/outfitluacasts.h"

using gameevent::raise;

namespace {

// Without this feature processUnjustifiedPointsChange ignores what the server reports.
constexpr int FeatureUnjustifiedPoints = 68;

// A creature of the outfit window, facing south.
CreaturePtr previewCreature(const Outfit& outfit)
{
    // A new creature for each call, so whatever a script does to the preview does not change the
    // local player.
    const auto creature = std::make_shared<Creature>();
    creature->setDirection(Kvn::South);
    creature->setOutfit(outfit);
    return creature;
}

} // namespace

// Stores all four modes before the first event, so a handler that asks the game for another mode
// already sees the new set. There is no comparison with the old values: each report raises all
// four events. The stored modes are also what processGameStart sends to the server.
void Game::processPlayerModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode)
{
    m_fightMode = fightMode;
    m_chaseMode = chaseMode;
    m_safeFight = safeFight;
    m_pvpMode = pvpMode;
    raise("onFightModeChange", fightMode);
    raise("onChaseModeChange", chaseMode);
    raise("onSafeFightChange", safeFight);
    raise("onPVPModeChange", pvpMode);
}

void Game::processOpenPvpSituationsChange(uint8_t count)
{
    // A repeated count is dropped: reports of 2, 2 and 3 raise two events if the count was 0
    // before.
    if (!canPerformGameAction() || count == m_openPvpSituations)
        return;
    m_openPvpSituations = count;
    raise("onOpenPvpSituationsChange", count);
}

void Game::processUnjustifiedPointsChange(const UnjustifiedPoints& points)
{
    // The record is compared as a whole, so a change in one counter sends the full table to Lua,
    // and an identical report sends nothing.
    if (!canPerformGameAction() || !getFeature(FeatureUnjustifiedPoints) || points == m_unjustifiedPoints)
        return;
    m_unjustifiedPoints = points;
    raise("onUnjustifiedPointsChange", points);
}

void Game::processAddVip(uint32_t id, const std::string& name, uint8_t status, const std::string& description,
                         uint32_t iconId, bool notifyAtLogin, const std::vector<uint8_t>& groups)
{
    // An id already in the list has its whole entry replaced, and the event is raised again. The
    // initialiser follows the member order of Vip, with status after notifyAtLogin, unlike the
    // parameters and the event.
    m_vips[id] = Vip{name, description, iconId, notifyAtLogin, status, groups};
    raise("onAddVip", id, name, status, description, iconId, notifyAtLogin, groups);
}

void Game::processVipStateChange(uint32_t id, uint8_t status)
{
    // Indexing creates an entry for an id not yet listed; its event then carries an empty group
    // list.
    Vip& vip = m_vips[id];
    vip.status = status;
    raise("onVipStateChange", id, status, vip.groups);
}

// Nothing is stored here: the groups exist only in the event, so a script that needs them later
// must keep them.
void Game::processVipGroupChange(const std::vector<std::tuple<uint8_t, std::string, bool>>& groups, uint8_t groupsLeft)
{
    raise("onVipGroupChange", groups, groupsLeft);
}

// Builds preview creatures for the current outfit and its mount, and hands the lists of choices to
// Lua as they came.
void Game::processOpenOutfitWindow(const Outfit& currentOutfit,
                                   const std::vector<std::tuple<uint16_t, std::string, uint8_t, uint8_t>>& outfits,
                                   const std::vector<std::tuple<uint16_t, std::string, uint8_t>>& mounts,
                                   const OutfitWindowList& familiars, const OutfitWindowList& wings,
                                   const OutfitWindowList& auras, const OutfitWindowList& effects,
                                   const OutfitWindowList& shaders)
{
    const CreaturePtr creature = previewCreature(currentOutfit);
    if (m_localPlayer) {
        // Each effect is cloned so that the preview and the player do not share one effect object.
        // Without a local player the preview simply has none.
        for (const AttachedEffectPtr& effect : m_localPlayer->getAttachedEffects())
            creature->attachEffect(effect->clone());
    }
    // Stays null without the mounts feature, yet is still passed, so the later event arguments
    // keep their places.
    CreaturePtr mount;
    if (getFeature(GameFeatures::FeaturePlayerMounts)) {
        Outfit mountOutfit;
        // The mount's look is a creature type of its own, so it goes in as the look type of a
        // separate outfit. A mount of 0 is not singled out and still gets a preview.
        mountOutfit.setCategory(ThingCategoryCreature);
        mountOutfit.setLookType(currentOutfit.getMount());
        mount = previewCreature(mountOutfit);
    }
    raise("onOpenOutfitWindow", creature, outfits, mount, mounts, familiars, wings, auras, effects, shaders);
}
