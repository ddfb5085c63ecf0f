#include "world/outfitluacasts.h"

#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "world/outfit.h"

using luainternal::readIntField;
using luainternal::setIntField;

int push_luavalue(const Outfit& outfit)
{
    g_lua.createTable(0, 13);
    setIntField("type", outfit.getLookType());
    setIntField("auxType", outfit.getItemLookType());
    setIntField("addons", outfit.getAddons());
    setIntField("head", outfit.getHead());
    setIntField("body", outfit.getBody());
    setIntField("legs", outfit.getLegs());
    setIntField("feet", outfit.getFeet());
    setIntField("mount", outfit.getMount());
    setIntField("familiar", outfit.getFamiliar());
    setIntField("wings", outfit.getWings());
    setIntField("effects", outfit.getEffect());
    setIntField("auras", outfit.getAura());
    g_lua.pushString(outfit.getShader());
    g_lua.setField("shaders");
    return 1;
}

bool luavalue_cast(int index, Outfit& outfit)
{
    if (!g_lua.isTable(index))
        return false;
    outfit.setLookType(static_cast<uint16_t>(readIntField(index, "type")));
    outfit.setItemLookType(static_cast<uint16_t>(readIntField(index, "auxType")));
    outfit.setAddons(static_cast<uint8_t>(readIntField(index, "addons")));
    outfit.setHead(static_cast<uint8_t>(readIntField(index, "head")));
    outfit.setBody(static_cast<uint8_t>(readIntField(index, "body")));
    outfit.setLegs(static_cast<uint8_t>(readIntField(index, "legs")));
    outfit.setFeet(static_cast<uint8_t>(readIntField(index, "feet")));
    outfit.setMount(static_cast<uint16_t>(readIntField(index, "mount")));
    outfit.setFamiliar(static_cast<uint16_t>(readIntField(index, "familiar")));
    outfit.setWings(static_cast<uint16_t>(readIntField(index, "wings")));
    outfit.setEffect(static_cast<uint16_t>(readIntField(index, "effects")));
    outfit.setAura(static_cast<uint16_t>(readIntField(index, "auras")));
    g_lua.getField("shaders", index);
    if (g_lua.isString())
        outfit.setShader(g_lua.toString());
    g_lua.pop();
    return true;
}
