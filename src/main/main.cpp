#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/graphicalapplication.h"
#include "app/graphicalapplicationcontext.h"
#include "client/client.h"
#include "core/logger.h"
#include "features/gameconfig.h"
#include "game/game.h"
#include "http/http.h"
#include "lua/luainterface.h"
#include "luaapi/clientluaapi.h"
#include "luaapi/luaapi.h"
#include "main/datdumpentry.h"
#include "main/usage.h"
#include "platform/platform.h"
#include "resources/resourcemanager.h"
#include "stdext/exception.h"
#include "things/thingtypemanager.h"
#include "world/effectsources.h"
#include "world/textsources.h"

int main(int argc, const char* argv[])
{
    std::vector<std::string> args(argv, argv + argc);

    g_platform.init(args);
    // The usage needs no work directory: it says how to give one.
    if (isHelpRequested(args)) {
        const std::string usage = usageText(args.empty() ? std::string() : args.front());
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        std::fflush(stdout);
        return 0;
    }

    g_resources.init(args.empty() ? nullptr : args.front().c_str());

    if (g_resources.launchCorrect(args))
        return 0;

    if (!g_resources.discoverWorkDir("init.lua"))
        g_logger.fatal("Unable to find work directory, the application cannot be initialized.\n{}",
                       workDirHint(g_resources.getWorkDirCandidates()));

    if (const std::optional<int> status = runDatDumpIfAsked(args))
        return *status;

    // The client is a static object: the pointer shares it, never frees it.
    std::shared_ptr<ApplicationDrawEvents> drawEvents(&g_client, [](ApplicationDrawEvents*) {});
    auto* context = new GraphicalApplicationContext(g_gameConfig.getSpriteSize(), drawEvents);

    g_app.setLuaApiRegistration(registerFrameworkLuaApi);
    g_client.setLuaApiRegistration(registerClientLuaApi);
    g_app.init(args, context);
    StartupLedger& startup = g_app.getStartup();
    startup.add({"game", [&args] {
        g_client.init(args);
        g_game.setFrameRateControl({[] { return g_app.getTargetFps(); }, [](uint16_t fps) { g_app.setTargetFps(fps); }});
        // Effects ask the application whether it thins them out and the
        // client how opaque effects and missiles draw.
        g_effectSources = {[] { return g_app.isEffectOptimisationActive(); },
                           [] { return g_client.getEffectAlpha(); }, [] { return g_client.getMissileAlpha(); },
                           [] { return g_app.isDrawingEffectsOnTop() || g_app.isOptimisingForFrameRate(); }};
        // Map texts ask whether they are drawn, whether to thin out, and their
        // scales and that of the creature information.
        g_textSources = {[] { return g_app.isDrawingTexts(); }, [] { return g_app.isOptimisingForFrameRate(); },
                         [] { return g_app.getAnimatedTextScale(); }, [] { return g_app.getStaticTextScale(); },
                         [] { return g_app.getCreatureInformationScale(); }};
        // The periodic sweep releases the textures of thing types not drawn for a minute.
        g_app.getIdleThingTextureRelease().setCatalogue(
            {[](int category) { return g_things.countThingTypes(category); },
             [](int category, size_t index, int64_t idleMillis) { g_things.releaseIdleTextures(category, index, idleMillis); }});
    }, [] {
        g_effectSources = {};
        g_textSources = {};
        g_client.terminate();
    }});
    startup.add({"http", [] { g_http.init(); }, [] { g_http.terminate(); }});
    startup.init();

    // The fatal message (and so its box) carries the script's error: file,
    // line and text.
    try {
        g_lua.runScript("init.lua");
    } catch (const stdext::exception& e) {
        g_logger.error("Failed to load script '{}': {}", "init.lua", e.what());
        g_logger.fatal("Unable to run script init.lua!\n{}", e.what());
    }

    g_app.run();

    g_app.deinit();
    // Ends every step of the ledger, the program's last.
    g_app.terminate();

    drawEvents.reset();
    return g_app.getExitStatus();
}
