-- A name field, a password field and a notes area. Enter in the name field
-- logs the name; the password shows as stars, is never logged and never
-- copied; the notes area takes line breaks and wraps its text.

local window

function init()
  window = g_ui.displayUI("/sample_edit/sample_edit")
  if not window then
    return
  end
  window.nameField.onKeyPress = function(self, key)
    if key ~= 5 then
      return false
    end
    g_logger.info("name field: " .. self:getText())
    return true
  end
  g_logger.info("edit: a name field, a password field and a notes area")
end

function terminate()
  if window then
    window:destroy()
    window = nil
  end
end
