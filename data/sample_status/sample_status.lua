-- The window's title names the client and stays; the frame rate is the
-- effects sample's graph, and the log takes one line of it, after the first
-- second, to show the client runs. A small settings file in the per-user
-- directory counts the runs.

local SETTINGS_FILE = "/sample_status.kzml"

local function setTitle(text)
  if g_window and g_window.setTitle then
    g_window.setTitle(text)
  end
end

local function countRun()
  local settings = g_configs.create(SETTINGS_FILE)
  if not settings then
    return
  end
  local runs = (tonumber(settings:getValue("runs")) or 0) + 1
  settings:setValue("runs", tostring(runs))
  -- Saved at once: a run that is killed still counts.
  settings:save()
  g_logger.info(string.format("run number %d", runs))
end

function init()
  countRun()
  setTitle(g_app.getName())

  g_app.onRun = function()
    g_logger.info("running; close the window to quit")
  end

  g_app.onFps = function(fps)
    g_logger.info(string.format("fps: %d (logic turns: %d)", fps, g_app.getProcessingFps()))
    g_app.onFps = nil
  end

  g_app.onClose = function()
    g_logger.info("closing")
    return false
  end

  g_app.onTerminate = function()
    g_logger.info("bye")
  end
end

function terminate()
  g_app.onRun = nil
  g_app.onFps = nil
  g_app.onClose = nil
  g_app.onTerminate = nil
  g_configs.unload(SETTINGS_FILE)
end
