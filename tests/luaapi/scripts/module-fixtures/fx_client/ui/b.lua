fxRecord('fx_client ui/b')
