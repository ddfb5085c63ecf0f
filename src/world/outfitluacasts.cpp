/*
 * Carries an Outfit to Lua as a table and back. Both directions test the same feature flags, so a
 * table pushed and read under the same features keeps the fields it carries. The flags are asked
 * at each conversion, so a change of features counts from the next one.
 */
#include "world/outfitluacasts.h"

#include "features/gamefeatures.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "world/outfit.h"

using luainternal::readIntField;
using luainternal::setIntField;

namespace {

bool has(int feature) { return g_gameFeatures.getFeature(feature); }

} // namespace

// The keys of features the game has not enabled are left out, both ways.
int push_luavalue(const Outfit& outfit)
{
    // Room for the 13 keys written when all the features are on; with fewer features some slots
    // stay unused.
    g_lua.createTable(0, 13);
    setIntField("type", outfit.getLookType());
    setIntField("auxType", outfit.getItemLookType());
    if (has(GameFeatures::FeaturePlayerAddons))
        setIntField("addons", outfit.getAddons());
    setIntField("head", outfit.getHead());
    setIntField("body", outfit.getBody());
    setIntField("legs", outfit.getLegs());
    setIntField("feet", outfit.getFeet());
    if (has(GameFeatures::FeaturePlayerMounts))
        setIntField("mount", outfit.getMount());
    if (has(GameFeatures::FeatureFamiliars))
        setIntField("familiar", outfit.getFamiliar());
    if (has(GameFeatures::FeatureWingsAurasEffectsShader)) {
        setIntField("wings", outfit.getWings());
        setIntField("effects", outfit.getEffect());
        setIntField("auras", outfit.getAura());
        g_lua.pushString(outfit.getShader());
        g_lua.setField("shaders");
    }
    // The number of values left on the Lua stack: just the table.
    return 1;
}

// Anything but a table returns false and leaves the outfit untouched. Fields of disabled features
// are not read, so they keep what the outfit held before the call.
bool luavalue_cast(int index, Outfit& outfit)
{
    if (!g_lua.isTable(index))
        return false;
    // The casts wrap numbers too large for the field instead of rejecting them: a type of 65537
    // becomes 1, and a head of 300 becomes 44.
    outfit.setLookType(static_cast<uint16_t>(readIntField(index, "type")));
    outfit.setItemLookType(static_cast<uint16_t>(readIntField(index, "auxType")));
    if (has(GameFeatures::FeaturePlayerAddons))
        outfit.setAddons(static_cast<uint8_t>(readIntField(index, "addons")));
    outfit.setHead(static_cast<uint8_t>(readIntField(index, "head")));
    outfit.setBody(static_cast<uint8_t>(readIntField(index, "body")));
    outfit.setLegs(static_cast<uint8_t>(readIntField(index, "legs")));
    outfit.setFeet(static_cast<uint8_t>(readIntField(index, "feet")));
    if (has(GameFeatures::FeaturePlayerMounts))
        outfit.setMount(static_cast<uint16_t>(readIntField(index, "mount")));
    if (has(GameFeatures::FeatureFamiliars))
        outfit.setFamiliar(static_cast<uint16_t>(readIntField(index, "familiar")));
    if (has(GameFeatures::FeatureWingsAurasEffectsShader)) {
        outfit.setWings(static_cast<uint16_t>(readIntField(index, "wings")));
        outfit.setEffect(static_cast<uint16_t>(readIntField(index, "effects")));
        outfit.setAura(static_cast<uint16_t>(readIntField(index, "auras")));
        // Leaves the value on top of the stack, where the checks and the read below find it; the
        // pop afterwards restores the stack for the caller. A missing key clears the shader name.
        g_lua.getField("shaders", index);
        // A number reads as its text; anything else but a string as "".
        outfit.setShader(g_lua.isString() || g_lua.isNumber() ? g_lua.toString() : std::string());
        g_lua.pop();
    }
    return true;
}
