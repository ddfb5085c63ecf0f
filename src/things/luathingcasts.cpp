/*
 * Converts lights, market data and NPC trade data between C++ structs and Lua tables. Each push
 * function builds one table, leaves it on the stack and returns 1, the number of values pushed.
 * Each cast checks for a table first and then copies field by field into the caller's struct. The
 * field names are the contract with the scripts, so a name has to match in both directions.
 */
#include "things/luathingcasts.h"

#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "things/thingtype.h"

using luainternal::readIntField;
using luainternal::setIntField;

namespace {

void setStringField(std::string_view key, std::string_view value)
{
    // The value goes on top of the table being built, and setField() then stores it there, so the
    // table must be directly below.
    g_lua.pushString(value);
    g_lua.setField(key);
}

// 32-bit unsigned values travel as doubles, so none turns negative.
void setNumberField(std::string_view key, double value)
{
    g_lua.pushNumber(value);
    g_lua.setField(key);
}

// A string as it is, a number in its text form, anything else "".
std::string readStringField(int index, std::string_view key)
{
    g_lua.getField(key, index);
    std::string value = g_lua.isString() || g_lua.isNumber() ? g_lua.toString() : std::string();
    // Removes what getField() pushed, so the stack is as before and the caller's index still fits
    // the next field. The text has been copied by then.
    g_lua.pop();
    return value;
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
    // Tested before anything is written, so a failed cast leaves the light unchanged.
    if (!g_lua.isTable(index))
        return false;
    // The cast keeps the low eight bits: 300 becomes 44.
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
    // Prices and the currency id go through the double path, because a value such as 3000000000
    // does not fit a signed 32-bit integer.
    setNumberField("salePrice", data.salePrice);
    setNumberField("buyPrice", data.buyPrice);
    setNumberField("currencyObjectTypeId", data.currencyObjectTypeId);
    setStringField("currencyQuestFlagDisplayName", data.currencyQuestFlagDisplayName);
    return 1;
}

bool luavalue_cast(int index, MarketData& data)
{
    if (!g_lua.isTable(index))
        return false;
    data.category = static_cast<uint8_t>(readIntField(index, "category"));
    // A missing name is no error: the field reads as an empty string and the cast still succeeds.
    data.name = readStringField(index, "name");
    // Sixteen bits are kept from here on, so 65536 would arrive as 0.
    data.requiredLevel = static_cast<uint16_t>(readIntField(index, "requiredLevel"));
    data.restrictVocation = static_cast<uint16_t>(readIntField(index, "restrictVocation"));
    data.showAs = static_cast<uint16_t>(readIntField(index, "showAs"));
    data.tradeAs = static_cast<uint16_t>(readIntField(index, "tradeAs"));
    return true;
}

bool luavalue_cast(int index, NPCData& data)
{
    if (!g_lua.isTable(index))
        return false;
    data.name = readStringField(index, "name");
    data.location = readStringField(index, "location");
    data.salePrice = static_cast<uint32_t>(readIntField(index, "salePrice"));
    data.buyPrice = static_cast<uint32_t>(readIntField(index, "buyPrice"));
    data.currencyObjectTypeId = static_cast<uint32_t>(readIntField(index, "currencyObjectTypeId"));
    data.currencyQuestFlagDisplayName = readStringField(index, "currencyQuestFlagDisplayName");
    return true;
}
