/*
 * Converts colours between native float channels and the byte fields scripts see, truncating on
 * the way out and narrowing to eight bits on the way in.
 */
#include "lua/luacolorcasts.h"

#include <cstdint>

#include "lua/luatextortable.h"
#include "lua/luavaluecasts.h"

using luainternal::readIntField;
using luainternal::setIntField;

int push_luavalue(const Color& color)
{
    // 0.5 becomes 127.5 and is cut to 127. The mask keeps the low eight bits, so 2.0 gives 510 and
    // then 254.
    const auto byte = [](float channel) { return static_cast<int>(static_cast<int64_t>(channel * 255.0f) & 0xFF); };
    g_lua.createTable(0, 4);
    setIntField("r", byte(color.r()));
    setIntField("g", byte(color.g()));
    setIntField("b", byte(color.b()));
    setIntField("a", byte(color.a()));
    return 1;
}

bool luavalue_cast(int index, Color& color)
{
    return luainternal::castTextOrTable(index, color, Color(), [index](Color& out) {
        out.setRed(static_cast<uint8_t>(readIntField(index, "r")));
        out.setGreen(static_cast<uint8_t>(readIntField(index, "g")));
        out.setBlue(static_cast<uint8_t>(readIntField(index, "b")));
        out.setAlpha(static_cast<uint8_t>(readIntField(index, "a")));
    });
}
