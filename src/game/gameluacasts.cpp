#include "game/gameluacasts.h"

#include <array>
#include <tuple>

#include "game/game.h"
#include "game/unjustifiedpoints.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"

using luainternal::readIntField;
using luainternal::setIntField;

namespace {

struct PointsField
{
    const char* key;
    uint8_t UnjustifiedPoints::*member;
};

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
    g_lua.createTable(0, static_cast<int>(PointsFields.size()));
    for (const PointsField& field : PointsFields)
        setIntField(field.key, points.*field.member);
    return 1;
}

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
    return push_luavalue(std::tuple(vip.name, static_cast<uint32_t>(vip.status), vip.description,
                                    static_cast<int32_t>(vip.iconId), vip.notifyAtLogin, vip.groups));
}
