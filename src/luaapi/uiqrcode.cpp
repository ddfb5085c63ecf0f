/*
 * Lets Lua scripts create QR code widgets and read or change their code and border; the class is
 * registered with UIWidget as its base.
 */
#include "luaapi/arearegistrations.h"

#include <memory>

#include "lua/luabinder.h"
#include "ui/uiqrcode.h"

void luaapi::registerUiQrCodeLuaClass()
{
    g_lua.registerClass<UIQrCode, UIWidget>();
    g_lua.bindClassFunctions<UIQrCode>({
        {"create", [] { return std::make_shared<UIQrCode>(); }},
        {"getCode", &UIQrCode::getCode},
        {"getCodeBorder", &UIQrCode::getCodeBorder},
        {"setCode", &UIQrCode::setCode},
        {"setCodeBorder", &UIQrCode::setCodeBorder},
    });
}
