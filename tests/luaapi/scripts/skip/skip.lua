-- Run on its own: a case passes, then the rest of the script cannot run.
test('runs before the skip', function() end)
skipRest('what follows needs something this run lacks')
