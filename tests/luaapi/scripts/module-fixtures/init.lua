-- Start-up of the fixture tree as the program's own init.lua does it: the
-- early modules, the client, then everything else.
g_modules.discoverModules()
g_modules.autoLoadModules(999)
g_modules.ensureModuleLoaded('fx_client')
g_modules.autoLoadModules(9999)
