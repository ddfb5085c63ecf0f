/*
 * Fills the Lua table g_app in two steps, both bound to the one object g_app: first the methods
 * named through Application, then those of GraphicalApplication. Each row pairs the name that
 * scripts call with a member pointer. Renaming a C++ method therefore changes only the right side
 * of its row, while changing the string breaks the scripts that use it.
 */
#include "luaapi/arearegistrations.h"

#include "app/graphicalapplication.h"
#include "lua/luabinder.h"

void luaapi::registerApplicationLuaApi()
{
    // A member pointer carries no C++ default arguments. A method that relies on one needs a
    // lambda that fills it in, as g_crypt's encrypt row does.
    g_lua.bindSingletonFunctions("g_app", &g_app, {
        {"setName", &Application::setName},
        {"setCompactName", &Application::setCompactName},
        {"setOrganizationName", &Application::setOrganizationName},
        {"isRunning", &Application::isRunning},
        {"isStopping", &Application::isStopping},
        {"getName", &Application::getName},
        {"getCompactName", &Application::getCompactName},
        {"getVersion", &Application::getVersion},
        {"getBuildCompiler", &Application::getBuildCompiler},
        {"getBuildDate", &Application::getBuildDate},
        {"getBuildRevision", &Application::getBuildRevision},
        {"getBuildCommit", &Application::getBuildCommit},
        {"getBuildType", &Application::getBuildType},
        {"getBuildArch", &Application::getBuildArch},
        {"getOs", &Application::getOs},
        {"getStartupOptions", &Application::getStartupOptions},
        // Virtual: the graphical application's overrides answer.
        {"exit", &Application::exit},
        {"restart", &Application::restart},
    });
}

void luaapi::registerGraphicalApplicationLuaApi()
{
    using App = GraphicalApplication;
    // Same table name and same object as the Application step, so these rows extend that list. The
    // two lists share no name; a second "exit" row here, for example, would compete with the first
    // for one key.
    g_lua.bindSingletonFunctions("g_app", &g_app, {
        {"isOnInputEvent", &App::isOnInputEvent},
        {"optimize", &App::optimize},
        {"forceEffectOptimization", &App::forceEffectOptimization},
        {"setDrawEffectOnTop", &App::setDrawEffectOnTop},
        {"getFps", &App::getFps},
        {"getGraphicsFps", &App::getGraphicsFps},
        {"getProcessingFps", &App::getProcessingFps},
        {"getMaxFps", &App::getMaxFps},
        {"setMaxFps", &App::setMaxFps},
        {"getTargetFps", &App::getTargetFps},
        {"setTargetFps", &App::setTargetFps},
        {"resetTargetFps", &App::resetTargetFps},
        {"isDrawingTexts", &App::isDrawingTexts},
        {"setDrawTexts", &App::setDrawTexts},
        {"setLoadingAsyncTexture", &App::setLoadingAsyncTexture},
        {"isEncrypted", &App::isEncrypted},
        {"isScaled", &App::isScaled},
        {"setHUDScale", &App::setHUDScale},
        {"setCreatureInformationScale", &App::setCreatureInformationScale},
        {"setAnimatedTextScale", &App::setAnimatedTextScale},
        {"setStaticTextScale", &App::setStaticTextScale},
        {"doScreenshot", &App::doScreenshot},
        {"doMapScreenshot", &App::doMapScreenshot},
    });
}
