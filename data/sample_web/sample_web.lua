-- Fetches the page and opens a WebSocket that its settings name, sends one
-- message and waits for it to come back; with no address set it says so
-- and does nothing on the network.

local SETTINGS_FILE = "/sample_web/sample_web.kzml"
local ECHO_MESSAGE = "hello from korvalin"
local TIMEOUT = 10

-- The operations this module started, by id: g_http's events are shared
-- by every module.
local pages = {}
local sockets = {}

local function setting(settings, key)
  return settings and settings:getValue(key) or ""
end

local function onGet(id, url, err, response)
  if not pages[id] then
    return
  end
  pages[id] = nil
  if err ~= "" then
    g_logger.warning(string.format("web: page %s failed: %s", url, err))
    return
  end
  g_logger.info(string.format("web: page %s: %d bytes", url, #response))
end

local function onWsOpen(id, text)
  if sockets[id] then
    g_logger.info(string.format("web: socket %s open (%s)", sockets[id], text))
  end
end

local function onWsMessage(id, message)
  if not sockets[id] then
    return
  end
  g_logger.info(string.format("web: echo '%s'", message))
  if message == ECHO_MESSAGE then
    g_http.wsClose(id)
  end
end

local function onWsError(id, text)
  if sockets[id] then
    g_logger.warning(string.format("web: socket %s failed: %s", sockets[id], text))
    sockets[id] = nil
  end
end

local function onWsClose(id, text)
  if sockets[id] then
    g_logger.info(string.format("web: socket %s closed (%s)", sockets[id], text))
    sockets[id] = nil
  end
end

function init()
  local settings = g_configs.load(SETTINGS_FILE)
  local pageUrl = setting(settings, "pageUrl")
  local socketUrl = setting(settings, "socketUrl")
  g_configs.unload(SETTINGS_FILE)

  if pageUrl == "" and socketUrl == "" then
    g_logger.info("web: no address in " .. SETTINGS_FILE .. ", the network part is skipped")
    return
  end

  g_http.onGet = onGet
  g_http.onWsOpen = onWsOpen
  g_http.onWsMessage = onWsMessage
  g_http.onWsError = onWsError
  g_http.onWsClose = onWsClose

  if pageUrl ~= "" then
    pages[g_http.get(pageUrl, TIMEOUT)] = pageUrl
  end
  if socketUrl ~= "" then
    local id = g_http.ws(socketUrl, TIMEOUT)
    sockets[id] = socketUrl
    -- Waits in the session until the connection is open.
    g_http.wsSend(id, ECHO_MESSAGE)
  end
end

function terminate()
  for id in pairs(pages) do
    g_http.cancel(id)
  end
  for id in pairs(sockets) do
    g_http.wsClose(id)
  end
  pages = {}
  sockets = {}
  for _, field in ipairs({"onGet", "onWsOpen", "onWsMessage", "onWsError", "onWsClose"}) do
    g_http[field] = nil
  end
end
