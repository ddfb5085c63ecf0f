#include "luaapi/clientregistrations.h"

#include "lua/luabinder.h"
#include "view/uiprogressrect.h"

void luaapi::registerProgressRectClass()
{
    g_lua.registerClass("UIProgressRect", "UIWidget");
    g_lua.bindClassFunctions<UIProgressRect>({
        {"create", [] { return std::make_shared<UIProgressRect>(); }},
        {"setPercent", &UIProgressRect::setPercent},
        {"getPercent", &UIProgressRect::getPercent},
        {"setDuration", &UIProgressRect::setDuration},
        {"getDuration", &UIProgressRect::getDuration},
        {"start", &UIProgressRect::start},
        {"stop", &UIProgressRect::stop},
        {"showTime", &UIProgressRect::showTime},
        {"showProgress", &UIProgressRect::showProgress},
        {"getTimeElapsed", &UIProgressRect::getTimeElapsed},
    });
}
