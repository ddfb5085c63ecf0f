#include "luaapi/arearegistrations.h"

#include <string>

#include "lua/luabinder.h"
#include "settings/crypt.h"

void luaapi::registerCryptLuaApi()
{
    g_lua.registerSingletonClass("g_crypt");
    g_lua.bindSingletonFunction("g_crypt", "genUUID", &Crypt::genUUID, &g_crypt);
    g_lua.bindSingletonFunction("g_crypt", "setMachineUUID", &Crypt::setMachineUUID, &g_crypt);
    g_lua.bindSingletonFunction("g_crypt", "getMachineUUID", &Crypt::getMachineUUID, &g_crypt);
    // Lua passes only the data; a bound two-parameter member would read the
    // missing flag as false and use the machine-independent key instead.
    g_lua.bindClassStaticFunction("g_crypt", "encrypt", [](const std::string& data) { return g_crypt.encrypt(data); });
    g_lua.bindClassStaticFunction("g_crypt", "decrypt", [](const std::string& data) { return g_crypt.decrypt(data); });
    g_lua.bindSingletonFunction("g_crypt", "rsaSetPublicKey", &Crypt::rsaSetPublicKey, &g_crypt);
    g_lua.bindSingletonFunction("g_crypt", "rsaSetPrivateKey", &Crypt::rsaSetPrivateKey, &g_crypt);
    g_lua.bindSingletonFunction("g_crypt", "rsaGetSize", &Crypt::rsaGetSize, &g_crypt);
}
