FxCore = { loads = (FxCore and FxCore.loads or 0) + 1 }
fxRecord('fx_corelib in ' .. g_modules.getCurrentModule():getName())
