fxRecord('fx_options')
