// The destiny wheel's window: the points, scrolls, gems and upgrades of a
// player, each step logged at debug level.
#include <map>
#include <vector>

#include "core/logger.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/gameluacasts.h"
#include "game/packetlog.h"
#include "game/protocolgame.h"
#include "game/wheelpartyrecords.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"

namespace {

// Reads the wheel window's message front to back and raises it as one onDestinyWheel event. A zero
// view flag ends the reading early with an event of the same shape but empty lists. Otherwise the
// fixed slots, the scrolls, both gem lists and the two upgrade maps are read in that order, each
// list led by its own count except the slots. Fields added by newer protocols are read only if the
// protocol version allows them and bytes remain. Some values are only logged and do not reach Lua.
constexpr int InvestedSlots = 36;
constexpr uint16_t ScrollPointsProtocol = 1500;
constexpr uint16_t AchievementsProtocol = 1510;

using UpgradeMap = std::map<uint8_t, uint8_t>;

// Formats only when debug lines are wanted: the wheel logs every field.
template<typename... Args>
void logStep(fmt::format_string<Args...> format, Args&&... args)
{
    if (g_logger.writes(Fw::LogDebug))
        g_logger.debug("[Wheel] " + fmt::format(format, std::forward<Args>(args)...));
}

// Has the same level check as logStep but leaves out the prefix; it is used for the indented lines
// of single entries.
template<typename... Args>
void logDetail(fmt::format_string<Args...> format, Args&&... args)
{
    if (g_logger.writes(Fw::LogDebug))
        g_logger.debug(fmt::format(format, std::forward<Args>(args)...));
}

// The optional bytes of newer protocols are read only when present.
bool hasOptionalByte(InputMessage& msg, uint16_t sinceProtocol)
{
    return g_game.getProtocolVersion() >= sinceProtocol && msg.getUnreadSize() >= 1;
}

// `list` names the count line, `entry` each of its entries.
UpgradeMap readUpgrades(InputMessage& msg, const char* list, const char* entry)
{
    UpgradeMap upgrades;
    const uint8_t count = msg.getU8();
    logStep("{} count={}", list, count);
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t position = msg.getU8();
        const uint8_t value = msg.getU8();
        logDetail("  [{} {}] pos={} val={}", entry, i, position, value);
        // A position sent twice keeps its later value, so the map can end up smaller than `count`.
        upgrades[position] = value;
    }
    return upgrades;
}

} // namespace

void ProtocolGame::parseOpenWheelWindow(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    const uint32_t playerId = msg.getU32();
    logStep("parseOpenWheelWindow -> playerId={}", playerId);
    const uint8_t canView = msg.getU8();
    logStep("canView={}", canView);
    const std::vector<uint16_t> none;
    const std::vector<WheelGem> noGems;
    const UpgradeMap noUpgrades;
    if (canView == 0) {
        logStep("Player não pode abrir a Wheel of Destiny.");
        // This passes the same thirteen arguments as the full event below, with zeros and empty
        // containers in place of the missing data, so one Lua handler can take both. A change to
        // one call needs the same change in the other.
        gameevent::raise("onDestinyWheel", playerId, canView, 0, 0, 0, 0, none, none, none, noGems, noUpgrades,
                         noUpgrades, 0);
        return;
    }

    const uint8_t changeState = msg.getU8();
    const uint8_t vocationId = msg.getU8();
    logStep("changeState={} vocationId={}", changeState, vocationId);
    const uint16_t points = msg.getU16();
    const uint16_t extraPoints = msg.getU16();
    logStep("points={} extraPoints={}", points, extraPoints);

    logStep("pointInvested ({} slots)", InvestedSlots);
    std::vector<uint16_t> invested(InvestedSlots);
    // The slots have no count on the wire: exactly 36 values of two bytes, 72 bytes in all, are
    // read.
    for (int slot = 0; slot < InvestedSlots; ++slot) {
        invested[slot] = msg.getU16();
        logDetail("  [Slot {:>2}] points={}", slot, invested[slot]);
    }

    const uint16_t scrollCount = msg.getU16();
    logStep("scrollCount={}", scrollCount);
    std::vector<uint16_t> scrolls;
    scrolls.reserve(wirecount::reservable(msg, scrollCount, 2));
    for (uint16_t i = 0; i < scrollCount; ++i) {
        scrolls.push_back(msg.getU16());
        // The extra points are logged but not kept, so Lua gets the scroll ids alone. The read
        // must stay: with the byte present, a scroll takes three bytes instead of two.
        const int scrollPoints = hasOptionalByte(msg, ScrollPointsProtocol) ? msg.getU8() : 0;
        logDetail("  [Scroll {}] id={} extraPoints={}", i, scrolls.back(), scrollPoints);
    }
    // The byte is read as an argument, which C++ evaluates before logStep runs, so it is consumed
    // even when debug lines are off. Skipping the argument together with the log line would shift
    // everything after it.
    if (hasOptionalByte(msg, ScrollPointsProtocol))
        logStep("hasMonkQuest lido (valor={})", msg.getU8());

    const uint8_t activeCount = msg.getU8();
    logStep("activeGemCount={}", activeCount);
    std::vector<uint16_t> activeGems;
    activeGems.reserve(wirecount::reservable(msg, activeCount, 2));
    for (uint8_t i = 0; i < activeCount; ++i) {
        activeGems.push_back(msg.getU16());
        logDetail("  [ActiveGem {}] index={}", i, activeGems.back());
    }

    const uint16_t revealedCount = msg.getU16();
    logStep("revealedGemCount={}", revealedCount);
    std::vector<WheelGem> gems;
    // Six bytes is the shortest gem: a two-byte id and four single bytes. Type 1 adds a regular
    // bonus for 7 bytes, and type 2 or higher a supreme bonus too, for 8.
    gems.reserve(wirecount::reservable(msg, revealedCount, 6));
    for (uint16_t i = 0; i < revealedCount; ++i) {
        WheelGem gem;
        gem.gemID = msg.getU16();
        gem.locked = msg.getU8();
        gem.gemDomain = msg.getU8();
        gem.gemType = msg.getU8();
        gem.lesserBonus = msg.getU8();
        if (gem.gemType != 0)
            gem.regularBonus = msg.getU8();
        if (gem.gemType >= 2)
            gem.supremeBonus = msg.getU8();
        logDetail("  [RevealedGem {:02}] id={} locked={} domain={} type={} lesser={} regular={} supreme={}", i,
                  gem.gemID, gem.locked, gem.gemDomain, gem.gemType, gem.lesserBonus, gem.regularBonus,
                  gem.supremeBonus);
        gems.push_back(gem);
    }

    const UpgradeMap basic = readUpgrades(msg, "basicUpgraded", "BasicUpgrade");
    const UpgradeMap supreme = readUpgrades(msg, "supremeUpgraded", "SupremeUpgrade");
    // As with the quest byte above, the read happens whether or not the line is logged; otherwise
    // the byte would be counted among the leftovers below.
    if (hasOptionalByte(msg, AchievementsProtocol))
        logStep("earnedFromAchievements={}", msg.getU8());

    // The wheel eats what is left, with a warning, instead of leaving it
    // to the dispatch as the next opcode.
    if (const int left = msg.getUnreadSize(); left > 0) {
        // The bytes are turned into text before the skip, because skipping moves the read position
        // past them.
        const std::string bytes = packetlog::hexBytes(msg.getReadBuffer(), left);
        msg.skipBytes(left);
        g_logger.warning("[Wheel] Restaram {} bytes após parseOpenWheelWindow (descartados).", left);
        g_logger.warning("[Wheel] Bytes extras (hex): {}", bytes);
    }
    gameevent::raise("onDestinyWheel", playerId, canView, changeState, vocationId, points, extraPoints, invested,
                     scrolls, activeGems, gems, basic, supreme, 0);
}
