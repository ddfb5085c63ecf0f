fxRecord('fx_client ui/a')
