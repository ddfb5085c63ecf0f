/*
 * Publishes two HTTP interfaces: the shared g_http singleton for general requests, downloads and
 * web sockets, and LoginHttp for logins.
 */
#include "luaapi/arearegistrations.h"

#include "http/http.h"
#include "http/loginhttp.h"
#include "lua/luabinder.h"

void luaapi::registerHttpLuaApi()
{
    g_lua.bindSingletonFunctions("g_http", &g_http, {
        {"setUserAgent", &Http::setUserAgent},
        {"setEnableTimeOutOnReadWrite", &Http::setEnableTimeOutOnReadWrite},
        {"addCustomHeader", &Http::addCustomHeader},
        {"get", &Http::get},
        {"post", &Http::post},
        {"download", &Http::download},
        {"ws", &Http::ws},
        {"wsSend", &Http::wsSend},
        {"wsClose", &Http::wsClose},
        {"cancel", &Http::cancel},
        {"setMaxBodySize", &Http::setMaxBodySize},
    });

    g_lua.registerClass<LoginHttp>();
    // Each create call makes a separate LoginHttp, whereas settings made through g_http act on the
    // one object that all scripts share.
    g_lua.bindClassFunctions<LoginHttp>({
        {"create", [] { return std::make_shared<LoginHttp>(); }},
        {"httpLogin", &LoginHttp::httpLogin},
    });
}
