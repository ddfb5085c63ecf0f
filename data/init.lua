-- The sample work directory's entry script: sets up its folder of the
-- per-user directory and the log first, writes a dated start line that says
-- which client this is, scales the interface for a tall screen, then hands
-- over to the modules found in the folders at the root of the work
-- directory.

-- Settings and the log go to the folder "sample" of the per-user directory:
-- $XDG_DATA_HOME/korvalin/sample, by default ~/.local/share/korvalin/sample.
if g_resources.setupUserWriteDir("sample") then
  g_logger.setLogFile(g_resources.getWriteDir() .. "/" .. g_app.getCompactName() .. ".log")
end

g_logger.info(string.format("%s %s %s, %s build of %s for %s", os.date("%Y-%m-%d %H:%M:%S"), g_app.getName(),
                            g_app.getVersion(), g_app.getBuildType(), g_app.getBuildDate(), g_app.getOs()))

-- A screen of 1440 lines or more (a 192-dpi one) gets a window twice the
-- usual size with the interface scaled by two, so it stays readable.
if g_window.getDisplayHeight() >= 1440 then
  g_window.resize({ width = 1200, height = 960 })
  g_app.setHUDScale(2)
end

g_modules.discoverModules()
g_modules.autoLoadModules(9999)
