#include "luaapi/clientregistrations.h"

#include "lua/luabinder.h"
#include "lua/luacolorcasts.h"
#include "lua/luageometrycasts.h"
#include "world/animatedtext.h"
#include "world/statictext.h"

// The texts over the map in Lua: bubbles that scripts make and place, and
// the rising numbers the map hands out.

void luaapi::registerMapTextClasses()
{
    g_lua.registerClass("StaticText");
    g_lua.bindClassFunctions<StaticText>({
        {"create", [] { return std::make_shared<StaticText>(); }},
        {"addMessage", &StaticText::addMessage},
        {"setText", &StaticText::setText},
        {"setFont", &StaticText::setFont},
        {"setColor", &StaticText::setColor},
        {"getColor", &StaticText::getColor},
    });

    g_lua.registerClass("AnimatedText");
    g_lua.bindClassFunctions<AnimatedText>({
        {"getText", &AnimatedText::getText},
        {"getOffset", &AnimatedText::getOffset},
        {"getColor", &AnimatedText::getColor},
    });
}
