-- The sample work directory's entry script: opens the window, shows that the
-- program is alive (the title and a log line per second with the frame rate)
-- and lets it close when the window is closed.

g_logger.info(string.format("%s %s, %s build of %s for %s", g_app.getName(), g_app.getVersion(),
                            g_app.getBuildType(), g_app.getBuildDate(), g_app.getOs()))

-- Screenshots and the log go to the per-user directory.
if g_resources.setupUserWriteDir(g_app.getCompactName()) then
  g_logger.setLogFile(g_resources.getWriteDir() .. "/" .. g_app.getCompactName() .. ".log")
end

local function setTitle(text)
  if g_window and g_window.setTitle then
    g_window.setTitle(text)
  end
end

setTitle(g_app.getName())

g_app.onRun = function()
  g_logger.info("running; close the window to quit")
end

g_app.onFps = function(fps)
  g_logger.info(string.format("fps: %d (logic turns: %d)", fps, g_app.getProcessingFps()))
  setTitle(string.format("%s - %d fps", g_app.getName(), fps))
end

g_app.onClose = function()
  g_logger.info("closing")
  return false
end

g_app.onTerminate = function()
  g_logger.info("bye")
end
