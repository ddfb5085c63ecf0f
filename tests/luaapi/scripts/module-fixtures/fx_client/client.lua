clientName = 'fixture client'
fxRecord('fx_client in ' .. tostring(g_modules.getCurrentModule() and g_modules.getCurrentModule():getName()))
