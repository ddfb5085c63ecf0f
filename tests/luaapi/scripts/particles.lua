-- g_particles: particle descriptions imported from the files of the
-- resources, their effect types as Lua objects.

local DESCRIPTION = [[
Particle
  name: luaapi-spark
Effect
  name: luaapi-sparks
  description: bright sparks
  System
    Emitter
      particle-type: luaapi-spark
Effect
  name: luaapi-smoke
]]

test('an imported file shows its effect types by name', function()
    g_particles.terminate()
    assertTrue(g_resources.writeFileContents('luaapi-particles.kzps', DESCRIPTION))
    assertTrue(g_particles.importParticle('luaapi-particles'))
    local types = g_particles.getEffectsTypes()
    local names = {}
    for name, effectType in pairs(types) do
        assertEq(effectType:getClassName(), 'ParticleEffectType')
        assertEq(effectType:getName(), name)
        names[#names + 1] = name
    end
    table.sort(names)
    assertEq(names, { 'luaapi-smoke', 'luaapi-sparks' })
    assertEq(types['luaapi-sparks']:getDescription(), 'bright sparks')
    assertEq(types['luaapi-smoke']:getDescription(), '')
end)

test('a file that does not parse gives false and a logged error', function()
    assertTrue(g_resources.writeFileContents('luaapi-broken.kzps', '  orphan: x\n'))
    local ok
    local log = captureLog(function() ok = g_particles.importParticle('luaapi-broken.kzps') end)
    assertFalse(ok)
    assertContains(logTexts(log)[1] or '', 'could not load particles file luaapi-broken.kzps: ')
end)

test('a particle widget holds the effects it makes', function()
    assertTrue(g_particles.importParticle('luaapi-particles'))
    local widget = UIParticles.create()
    assertEq(widget:getClassName(), 'UIParticles')
    widget:setEffect('luaapi-sparks')
    local log = captureLog(function() widget:addEffect('luaapi-none') end)
    assertContains(logTexts(log)[1] or '', "failed to create effect 'luaapi-none': effect type not found")
    widget:clearEffects()
end)

test('a created effect type has no name, and terminate empties the table', function()
    local made = ParticleEffectType.create()
    assertEq(made:getName(), '')
    assertEq(made:getDescription(), '')
    g_particles.terminate()
    assertEq(g_particles.getEffectsTypes(), {})
end)
