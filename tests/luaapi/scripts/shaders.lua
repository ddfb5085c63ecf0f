-- g_shaders: named painter programs made from fragment shader texts; the
-- work is posted to the main thread, where this script runs, so it is done
-- by the time the call returns.

if not openTestWindow() then
    skipRest('no display for the window')
    return
end

local GLOW = [[
varying vec2 v_TexCoord;
uniform sampler2D u_Tex0;
uniform float u_Time;
void main() { gl_FragColor = texture2D(u_Tex0, v_TexCoord) * abs(sin(u_Time)); }
]]

test('a program made from a text is found by its name', function()
    g_shaders.createFragmentShaderFromCode('glow', GLOW, false)
    local program = g_shaders.getShader('glow')
    assertNe(program, nil)
    assertEq(program:getClassName(), 'PainterShaderProgram')
    assertEq(g_shaders.getShader('glow'), program, 'the same object each time')
    assertNil(g_shaders.getShader('Glow'), 'names are case-sensitive')
end)

test('a text that does not compile registers nothing', function()
    g_shaders.createFragmentShaderFromCode('broken', 'void main() { broken }', false)
    assertNil(g_shaders.getShader('broken'))
end)

test('clear empties the table', function()
    g_shaders.createShader('plain') -- the flag is optional
    assertNe(g_shaders.getShader('plain'), nil)
    g_shaders.clear()
    assertNil(g_shaders.getShader('plain'))
    assertNil(g_shaders.getShader('glow'))
end)
