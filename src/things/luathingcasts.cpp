#include "things/luathingcasts.h"

#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "things/thingtype.h"

using luainternal::readIntField;
using luainternal::setIntField;

namespace {

void setStringField(std::string_view key, std::string_view value)
{
    g_lua.pushString(value);
    g_lua.setField(key);
}

// 32-bit unsigned values travel as doubles, so none turns negative.
void setNumberField(std::string_view key, double value)
{
    g_lua.pushNumber(value);
    g_lua.setField(key);
}

} // namespace

int push_luavalue(const Light& light)
{
    g_lua.createTable(0, 2);
    setIntField("color", light.color);
    setIntField("intensity", light.intensity);
    return 1;
}

bool luavalue_cast(int index, Light& light)
{
    if (!g_lua.isTable(index))
        return false;
    light.color = static_cast<uint8_t>(readIntField(index, "color"));
    light.intensity = static_cast<uint8_t>(readIntField(index, "intensity"));
    return true;
}

int push_luavalue(const MarketData& data)
{
    g_lua.createTable(0, 6);
    setIntField("category", data.category);
    setStringField("name", data.name);
    setIntField("requiredLevel", data.requiredLevel);
    setIntField("restrictVocation", data.restrictVocation);
    setIntField("showAs", data.showAs);
    setIntField("tradeAs", data.tradeAs);
    return 1;
}

int push_luavalue(const NPCData& data)
{
    g_lua.createTable(0, 6);
    setStringField("name", data.name);
    setStringField("location", data.location);
    setNumberField("salePrice", data.salePrice);
    setNumberField("buyPrice", data.buyPrice);
    setNumberField("currencyObjectTypeId", data.currencyObjectTypeId);
    setStringField("currencyQuestFlagDisplayName", data.currencyQuestFlagDisplayName);
    return 1;
}
