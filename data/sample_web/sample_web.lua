-- Fetches the page and opens a WebSocket that its settings name, sends one
-- message and waits for it to come back; with no address set it says so
-- and does nothing on the network.

local SETTINGS_FILE = "/sample_web/sample_web.kzml"
local ECHO_MESSAGE = "hello from korvalin"
local TIMEOUT = 10

-- The operations this module started, by id, with their URLs.
local pages = {}
local sockets = {}
-- The g_http event fields this module set, with what was there before.
local installed = {}

-- g_http's events are shared by every module: a handler takes the
-- operations of this module and hands the others on to the one before it.
local function install(field, operations, handler)
  local previous = g_http[field]
  local function dispatch(id, ...)
    if operations[id] then
      return handler(id, operations[id], ...)
    elseif previous then
      return previous(id, ...)
    end
  end
  installed[field] = {dispatch = dispatch, previous = previous}
  g_http[field] = dispatch
end

local function uninstall()
  for field, entry in pairs(installed) do
    if g_http[field] == entry.dispatch then
      g_http[field] = entry.previous
    end
  end
  installed = {}
end

local function onGet(id, url, _, err, response)
  pages[id] = nil
  if err ~= "" then
    g_logger.warning(string.format("web: page %s failed: %s", url, err))
  else
    g_logger.info(string.format("web: page %s: %d bytes", url, #response))
  end
end

local function onWsOpen(_, url, text)
  g_logger.info(string.format("web: socket %s open (%s)", url, text))
end

local function onWsMessage(id, _, message)
  g_logger.info(string.format("web: echo '%s'", message))
  if message == ECHO_MESSAGE then
    g_http.wsClose(id)
  end
end

-- An error or a close ends the connection.
local function socketEnded(log, form)
  return function(id, url, text)
    sockets[id] = nil
    log(string.format(form, url, text))
  end
end

function init()
  local settings = g_configs.load(SETTINGS_FILE)
  local pageUrl = settings and settings:getValue("pageUrl") or ""
  local socketUrl = settings and settings:getValue("socketUrl") or ""
  g_configs.unload(SETTINGS_FILE)

  if pageUrl == "" and socketUrl == "" then
    g_logger.info("web: no address in " .. SETTINGS_FILE .. ", the network part is skipped")
    return
  end

  install("onGet", pages, onGet)
  install("onWsOpen", sockets, onWsOpen)
  install("onWsMessage", sockets, onWsMessage)
  install("onWsError", sockets, socketEnded(g_logger.warning, "web: socket %s failed: %s"))
  install("onWsClose", sockets, socketEnded(g_logger.info, "web: socket %s closed (%s)"))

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
  uninstall()
end
