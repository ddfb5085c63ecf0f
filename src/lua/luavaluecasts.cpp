#include "lua/luavaluecasts.h"

#include "stdext/cast.h"

int luainternal::readIntField(int index, std::string_view key)
{
    g_lua.getField(key, index);
    int32_t value = 0;
    castInteger(-1, value);
    g_lua.pop();
    return value;
}

void luainternal::setIntField(std::string_view key, int value)
{
    g_lua.pushInteger(value);
    g_lua.setField(key);
}

namespace {

using luainternal::readIntField;
using luainternal::setIntField;

// The value types read a table, their text form (a string or number) or
// nil, which gives `nilValue`; anything else fails.
template<typename T, typename FromTable>
bool castValueType(int index, T& out, const T& nilValue, FromTable fromTable)
{
    if (g_lua.isTable(index)) {
        fromTable(out);
        return true;
    }
    if (g_lua.isString(index))
        return stdext::cast(g_lua.toString(index), out);
    if (g_lua.isNil(index)) {
        out = nilValue;
        return true;
    }
    return false;
}

} // namespace

bool luainternal::castInteger(int index, int32_t& out)
{
    double number;
    const bool ok = castNumber(index, number);
    out = static_cast<int32_t>(wrapToInteger<int64_t>(number));
    return ok;
}

bool luainternal::castNumber(int index, double& out)
{
    if (g_lua.isNumber(index)) {
        out = g_lua.toNumber(index);
        return true;
    }
    out = 0;
    return g_lua.isNil(index);
}

int push_luavalue(bool value)
{
    g_lua.pushBoolean(value);
    return 1;
}

bool luavalue_cast(int index, bool& value)
{
    value = g_lua.toBoolean(index);
    return true;
}

int push_luavalue(std::string_view value)
{
    g_lua.pushString(value);
    return 1;
}

int push_luavalue(const std::string& value) { return push_luavalue(std::string_view(value)); }

int push_luavalue(const char* value) { return push_luavalue(std::string_view(value ? value : "")); }

bool luavalue_cast(int index, std::string& value)
{
    value = g_lua.toString(index);
    return true;
}

bool luavalue_cast(int index, std::string_view& value)
{
    value = g_lua.toStringView(index);
    return true;
}

int push_luavalue(const LuaCppFunction& function)
{
    g_lua.pushCppFunction(function);
    return 1;
}

int push_luavalue(const Color& color)
{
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
    return castValueType(index, color, Color(), [index](Color& out) {
        out.setRed(static_cast<uint8_t>(readIntField(index, "r")));
        out.setGreen(static_cast<uint8_t>(readIntField(index, "g")));
        out.setBlue(static_cast<uint8_t>(readIntField(index, "b")));
        out.setAlpha(static_cast<uint8_t>(readIntField(index, "a")));
    });
}

int push_luavalue(const Rect& rect)
{
    g_lua.createTable(0, 4);
    setIntField("x", rect.left());
    setIntField("y", rect.top());
    setIntField("width", rect.width());
    setIntField("height", rect.height());
    return 1;
}

bool luavalue_cast(int index, Rect& rect)
{
    return castValueType(index, rect, Rect(), [index](Rect& out) {
        out.setLeft(readIntField(index, "x"));
        out.setTop(readIntField(index, "y"));
        out.setWidth(readIntField(index, "width"));
        out.setHeight(readIntField(index, "height"));
    });
}

int push_luavalue(const Point& point)
{
    g_lua.createTable(0, 2);
    setIntField("x", point.x);
    setIntField("y", point.y);
    return 1;
}

bool luavalue_cast(int index, Point& point)
{
    return castValueType(index, point, Point(), [index](Point& out) {
        out.x = readIntField(index, "x");
        out.y = readIntField(index, "y");
    });
}

int push_luavalue(const Size& size)
{
    g_lua.createTable(0, 2);
    setIntField("width", size.width());
    setIntField("height", size.height());
    return 1;
}

bool luavalue_cast(int index, Size& size)
{
    // nil is 0 x 0 here, not the invalid size.
    return castValueType(index, size, Size(0, 0), [index](Size& out) {
        out.setWidth(readIntField(index, "width"));
        out.setHeight(readIntField(index, "height"));
    });
}

bool luavalue_cast(int index, LuaObjectPtr& object)
{
    if (LuaObjectPtr* slot = g_lua.objectSlot(index)) {
        object = *slot;
        return true;
    }
    object = nullptr;
    return g_lua.isNil(index);
}
