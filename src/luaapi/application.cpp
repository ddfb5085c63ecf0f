#include "luaapi/arearegistrations.h"

#include "app/graphicalapplication.h"
#include "lua/luabinder.h"

void luaapi::registerApplicationLuaApi()
{
    g_lua.registerSingletonClass("g_app");
    g_lua.bindSingletonFunction("g_app", "setName", &Application::setName, &g_app);
    g_lua.bindSingletonFunction("g_app", "setCompactName", &Application::setCompactName, &g_app);
    g_lua.bindSingletonFunction("g_app", "setOrganizationName", &Application::setOrganizationName, &g_app);
    g_lua.bindSingletonFunction("g_app", "isRunning", &Application::isRunning, &g_app);
    g_lua.bindSingletonFunction("g_app", "isStopping", &Application::isStopping, &g_app);
    g_lua.bindSingletonFunction("g_app", "getName", &Application::getName, &g_app);
    g_lua.bindSingletonFunction("g_app", "getCompactName", &Application::getCompactName, &g_app);
    g_lua.bindClassStaticFunction("g_app", "getVersion", &Application::getVersion);
    g_lua.bindClassStaticFunction("g_app", "getBuildCompiler", &Application::getBuildCompiler);
    g_lua.bindClassStaticFunction("g_app", "getBuildDate", &Application::getBuildDate);
    g_lua.bindClassStaticFunction("g_app", "getBuildRevision", &Application::getBuildRevision);
    g_lua.bindClassStaticFunction("g_app", "getBuildCommit", &Application::getBuildCommit);
    g_lua.bindClassStaticFunction("g_app", "getBuildType", &Application::getBuildType);
    g_lua.bindClassStaticFunction("g_app", "getBuildArch", &Application::getBuildArch);
    g_lua.bindClassStaticFunction("g_app", "getOs", &Application::getOs);
    g_lua.bindSingletonFunction("g_app", "getStartupOptions", &Application::getStartupOptions, &g_app);
    // Virtual: the graphical application's overrides answer.
    g_lua.bindSingletonFunction("g_app", "exit", &Application::exit, &g_app);
    g_lua.bindSingletonFunction("g_app", "restart", &Application::restart, &g_app);
}

void luaapi::registerGraphicalApplicationLuaApi()
{
    using App = GraphicalApplication;
    g_lua.bindSingletonFunction("g_app", "isOnInputEvent", &App::isOnInputEvent, &g_app);
    g_lua.bindSingletonFunction("g_app", "optimize", &App::optimize, &g_app);
    g_lua.bindSingletonFunction("g_app", "forceEffectOptimization", &App::forceEffectOptimization, &g_app);
    g_lua.bindSingletonFunction("g_app", "setDrawEffectOnTop", &App::setDrawEffectOnTop, &g_app);
    g_lua.bindSingletonFunction("g_app", "getFps", &App::getFps, &g_app);
    g_lua.bindSingletonFunction("g_app", "getGraphicsFps", &App::getGraphicsFps, &g_app);
    g_lua.bindSingletonFunction("g_app", "getProcessingFps", &App::getProcessingFps, &g_app);
    g_lua.bindSingletonFunction("g_app", "getMaxFps", &App::getMaxFps, &g_app);
    g_lua.bindSingletonFunction("g_app", "setMaxFps", &App::setMaxFps, &g_app);
    g_lua.bindSingletonFunction("g_app", "getTargetFps", &App::getTargetFps, &g_app);
    g_lua.bindSingletonFunction("g_app", "setTargetFps", &App::setTargetFps, &g_app);
    g_lua.bindSingletonFunction("g_app", "resetTargetFps", &App::resetTargetFps, &g_app);
    g_lua.bindSingletonFunction("g_app", "isDrawingTexts", &App::isDrawingTexts, &g_app);
    g_lua.bindSingletonFunction("g_app", "setDrawTexts", &App::setDrawTexts, &g_app);
    g_lua.bindSingletonFunction("g_app", "setLoadingAsyncTexture", &App::setLoadingAsyncTexture, &g_app);
    g_lua.bindSingletonFunction("g_app", "isEncrypted", &App::isEncrypted, &g_app);
    g_lua.bindSingletonFunction("g_app", "isScaled", &App::isScaled, &g_app);
    g_lua.bindSingletonFunction("g_app", "setHUDScale", &App::setHUDScale, &g_app);
    g_lua.bindSingletonFunction("g_app", "setCreatureInformationScale", &App::setCreatureInformationScale, &g_app);
    g_lua.bindSingletonFunction("g_app", "setAnimatedTextScale", &App::setAnimatedTextScale, &g_app);
    g_lua.bindSingletonFunction("g_app", "setStaticTextScale", &App::setStaticTextScale, &g_app);
    g_lua.bindSingletonFunction("g_app", "doScreenshot", &App::doScreenshot, &g_app);
    g_lua.bindSingletonFunction("g_app", "doMapScreenshot", &App::doMapScreenshot, &g_app);
}
