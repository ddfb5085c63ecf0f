-- The sample work directory's entry script: says which client this is, sets
-- up the per-user directory, then hands over to the modules found in the
-- folders at the root of the work directory.

g_logger.info(string.format("%s %s, %s build of %s for %s", g_app.getName(), g_app.getVersion(),
                            g_app.getBuildType(), g_app.getBuildDate(), g_app.getOs()))

-- Settings and the log go to the per-user directory.
if g_resources.setupUserWriteDir(g_app.getCompactName()) then
  g_logger.setLogFile(g_resources.getWriteDir() .. "/" .. g_app.getCompactName() .. ".log")
end

g_modules.discoverModules()
g_modules.autoLoadModules(9999)
