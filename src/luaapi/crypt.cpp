#include "luaapi/arearegistrations.h"

#include <string>

#include "lua/luabinder.h"
#include "settings/crypt.h"

void luaapi::registerCryptLuaApi()
{
    g_lua.bindSingletonFunctions("g_crypt", &g_crypt, {
        {"genUUID", &Crypt::genUUID},
        {"setMachineUUID", &Crypt::setMachineUUID},
        {"getMachineUUID", &Crypt::getMachineUUID},
        // Lua passes only the data; a bound two-parameter member would read the
        // missing flag as false and use the machine-independent key instead.
        {"encrypt", [](const std::string& data) { return g_crypt.encrypt(data); }},
        {"decrypt", [](const std::string& data) { return g_crypt.decrypt(data); }},
        {"rsaSetPublicKey", &Crypt::rsaSetPublicKey},
        {"rsaSetPrivateKey", &Crypt::rsaSetPrivateKey},
        {"rsaGetSize", &Crypt::rsaGetSize},
    });
}
