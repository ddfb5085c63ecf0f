-- Run on its own: g_logger.fatal ends the process with exit code -1.
test('fatal ends the program', function()
    g_logger.fatal('luaapi fatal line')
    error('still running after fatal')
end)
