/*
 * Converts game records to Lua values and, for the unjustified points and wheel gems, reads them
 * back from a Lua table. For those two, a constant list pairs each Lua key with a pointer to a
 * byte member, and both directions loop over the same list, so a key cannot differ between writing
 * and reading. The keyed pushes create their table first and then set fields on it, leaving that
 * one table as the result that the returned 1 counts.
 */
#include "game/gameluacasts.h"

#include <array>
#include <tuple>

#include "game/game.h"
#include "game/recordfields.h"
#include "game/unjustifiedpoints.h"
#include "game/wheelpartyrecords.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"

using luainternal::readIntField;
using luainternal::setIntField;

namespace {

struct PointsField
{
    const char* key;
    // Only uint8_t members fit here; a wider one needs its own line in both directions, as gemID
    // has below.
    uint8_t UnjustifiedPoints::*member;
};

// Keep the size equal to the rows: a larger number would compile and leave entries with a null
// key.
constexpr std::array<PointsField, 7> PointsFields{{
    {"killsDay", &UnjustifiedPoints::killsDay},
    {"killsDayRemaining", &UnjustifiedPoints::killsDayRemaining},
    {"killsWeek", &UnjustifiedPoints::killsWeek},
    {"killsWeekRemaining", &UnjustifiedPoints::killsWeekRemaining},
    {"killsMonth", &UnjustifiedPoints::killsMonth},
    {"killsMonthRemaining", &UnjustifiedPoints::killsMonthRemaining},
    {"skullTime", &UnjustifiedPoints::skullTime},
}};

} // namespace

int push_luavalue(const UnjustifiedPoints& points)
{
    // The sizes only reserve room: no array slots and one keyed slot per row.
    g_lua.createTable(0, static_cast<int>(PointsFields.size()));
    for (const PointsField& field : PointsFields)
        setIntField(field.key, points.*field.member);
    return 1;
}

// Returns false, with the points untouched, only when the value is not a table. Numbers are cut to
// eight bits, so 300 is stored as 44.
bool luavalue_cast(int index, UnjustifiedPoints& points)
{
    if (!g_lua.isTable(index))
        return false;
    for (const PointsField& field : PointsFields)
        points.*field.member = static_cast<uint8_t>(readIntField(index, field.key));
    return true;
}

int push_luavalue(const Vip& vip)
{
    // This order is the array order scripts index by, and it differs from the member order of Vip,
    // where the description follows the name. An icon id of 0xFFFFFFFF becomes -1 through the
    // cast.
    return push_luavalue(std::tuple(vip.name, static_cast<uint32_t>(vip.status), vip.description,
                                    static_cast<int32_t>(vip.iconId), vip.notifyAtLogin, vip.groups));
}

namespace {

struct GemField
{
    const char* key;
    uint8_t WheelGem::*member;
};

constexpr std::array<GemField, 6> GemFields{{
    {"locked", &WheelGem::locked},
    {"gemDomain", &WheelGem::gemDomain},
    {"gemType", &WheelGem::gemType},
    {"lesserBonus", &WheelGem::lesserBonus},
    {"regularBonus", &WheelGem::regularBonus},
    {"supremeBonus", &WheelGem::supremeBonus},
}};

} // namespace

int push_luavalue(const WheelGem& gem)
{
    // Seven is gemID plus the six rows of GemFields.
    g_lua.createTable(0, 7);
    setIntField("gemID", gem.gemID);
    for (const GemField& field : GemFields)
        setIntField(field.key, gem.*field.member);
    return 1;
}

// The id keeps 16 bits and the other fields eight: a gemID of 70000 is stored as 4464, and a
// locked of 256 as 0.
bool luavalue_cast(int index, WheelGem& gem)
{
    if (!g_lua.isTable(index))
        return false;
    gem.gemID = static_cast<uint16_t>(readIntField(index, "gemID"));
    for (const GemField& field : GemFields)
        gem.*field.member = static_cast<uint8_t>(readIntField(index, field.key));
    return true;
}

int push_luavalue(const PartyMemberData& member)
{
    g_lua.createTable(0, 6);
    // Cast as in the PartyMemberName push below; keep both alike, so scripts can match the two
    // tables by memberID.
    setIntField("memberID", static_cast<int32_t>(member.memberID));
    setIntField("highlight", member.highlight);
    recordfields::setWhole("loot", member.loot);
    recordfields::setWhole("supply", member.supply);
    recordfields::setWhole("damage", member.damage);
    recordfields::setWhole("healing", member.healing);
    return 1;
}

int push_luavalue(const PartyMemberName& member)
{
    g_lua.createTable(0, 2);
    setIntField("memberID", static_cast<int32_t>(member.memberID));
    // The string has to be on the stack before setField, which takes it off as the value and
    // leaves the table on top to be returned.
    g_lua.pushString(member.memberName);
    g_lua.setField("memberName");
    return 1;
}
