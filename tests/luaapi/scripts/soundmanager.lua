-- g_sounds on OpenAL Soft's null backend: play, preload and its cache,
-- fades, stopping, the audio switch and the Lua collection it asks for.

assertTrue(openAudioDevice(), 'the null device opens')

-- Ogg files at the root of the write directory, which is searched too.
local TENTH = 2205 -- frames: a tenth of a second at 22050 Hz
local function writeOgg(path, frames, channels)
    assertTrue(g_resources.writeFileContents(path, encodeOgg(frames, channels)), path)
    return path
end

local function names()
    local list = {}
    for i, sound in ipairs(playingSounds()) do list[i] = sound.name end
    return list
end

-- Stops everything and polls until g_sounds holds no sound.
local function silence()
    g_sounds.stopAll()
    for _ = 1, 3 do pollSounds() end
    assertEq(names(), {}, 'every sound was dropped')
end

local function soundNamed(name)
    for _, sound in ipairs(playingSounds()) do
        if sound.name == name then return sound end
    end
end

writeOgg('/snd-short.ogg', TENTH)
-- Kept whole: it plays at once, with nothing to wait for from a worker.
writeOgg('/snd-kept.ogg', TENTH)
g_sounds.preload('/snd-kept')
g_resources.makeDir('snd-dir')
writeOgg('/snd-dir/inner.ogg', TENTH)
writeOgg('/snd-upper.OGG.ogg', TENTH)

test('a name gets .ogg and the calling script\'s directory; gain and pitch 0 are 1', function()
    local records = captureLog(function()
        for _, case in ipairs({ { 'snd-dir/inner', '/snd-dir/inner.ogg' },
                                 { 'snd-dir/inner.ogg', '/snd-dir/inner.ogg' },
                                 { '/snd-upper.OGG', '/snd-upper.OGG.ogg' } }) do
            local source = g_sounds.play(case[1], 0, 0, 0)
            assertType(source, 'userdata', case[1])
            assertEq(soundNamed(case[2]).gain, 1, case[1])
        end
    end)
    assertEq(logTexts(records), {})
    silence()
end)

test('a fade above 0 rises from silence to the gain; none or a negative one plays at once', function()
    local function gainOf(source)
        for _, sound in ipairs(playingSounds()) do
            if sound.source == source then return sound.gain end
        end
    end
    local faded = g_sounds.play('/snd-kept', 1.0, 0.5, 1)
    faded:setLooping(true)
    assertEq(gainOf(faded), 0, 'the fade starts silent')
    for _, fade in ipairs({ 0, -1 }) do
        assertEq(gainOf(g_sounds.play('/snd-kept', fade, 0.25, 1)), 0.25, 'fade time ' .. fade)
    end
    for _ = 1, 5 do pollSounds() end
    assertTrue(math.abs(gainOf(faded) - 0.25) < 0.03, 'half way after 500 ms')
    for _ = 1, 6 do pollSounds() end
    assertEq(gainOf(faded), 0.5, 'the fade ends at the gain')
    silence()
end)

test('preload keeps files that decode to at most 100000 bytes', function()
    writeOgg('/snd-limit.ogg', 50000)      -- 100000 bytes of mono samples
    writeOgg('/snd-over.ogg', 50001)       -- 100002 bytes
    writeOgg('/snd-stereo.ogg', 25000, 2)  -- 100000 bytes of stereo samples
    local records = captureLog(function()
        for _, name in ipairs({ '/snd-limit', '/snd-over', '/snd-stereo' }) do
            g_sounds.preload(name)
            g_sounds.preload(name) -- a second time finds it cached, or decodes again
        end
    end)
    assertEq(logTexts(records), {})
    assertEq(g_sounds.play('/snd-limit'):getClassName(), 'SoundSource', 'played from the cached buffer')
    assertEq(g_sounds.play('/snd-stereo'):getClassName(), 'SoundSource')
    assertEq(g_sounds.play('/snd-over'):getClassName(), 'StreamSoundSource', 'too big to keep: streamed')
    assertEq(g_sounds.play('/snd-short'):getClassName(), 'StreamSoundSource', 'never preloaded: streamed')
    silence()
end)

test('preload of a missing or foreign file raises the error to the caller', function()
    assertError(function() g_sounds.preload('/snd-missing') end, "unable to open file '/snd-missing.ogg'")
    assertTrue(g_resources.writeFileContents('/snd-text.ogg', 'not a sound at all'))
    assertError(function() g_sounds.preload('/snd-text') end, 'unknown sound file format /snd-text.ogg')
end)

test('a missing file plays as a stream that the poll stops once its opening failed', function()
    local source
    local records = captureLog(function()
        source = g_sounds.play('/snd-missing', 0, 1, 1)
        assertEq(source:getClassName(), 'StreamSoundSource')
        waitFor(function()
            pollSounds()
            return #playingSounds() == 0
        end, 'the stream is dropped')
        -- The worker's message comes over to this thread first.
        pollEvents()
    end)
    assertFalse(source:isPlaying())
    assertEq(#records, 1)
    assertContains(records[1].text, "ERROR: unable to open file '/snd-missing.ogg'")
end)

test('a streamed file plays to its end and is dropped', function()
    local source = g_sounds.play('/snd-short', 0, 1, 1)
    assertTrue(source:isPlaying())
    waitFor(function()
        pollSounds()
        return not source:isPlaying()
    end, 'the tenth of a second ends')
    pollSounds()
    assertEq(names(), {})
end)

test('stopAll stops every sound; the poll then drops them', function()
    local a = g_sounds.play('/snd-short')
    local b = g_sounds.play('/snd-limit')
    g_sounds.stopAll()
    assertFalse(a:isPlaying())
    assertFalse(b:isPlaying())
    assertEq(#playingSounds(), 2, 'still held until the next poll')
    pollSounds()
    assertEq(names(), {})
end)

test('audio off stops the sounds and plays nothing, silently, until it is on again', function()
    local playing = g_sounds.play('/snd-limit')
    playing:setLooping(true)
    local records = captureLog(function()
        g_sounds.disableAudio()
        assertFalse(g_sounds.isAudioEnabled())
        assertFalse(playing:isPlaying())
        assertNil(g_sounds.play('/snd-limit'))
        assertNil(g_sounds.play('/snd-missing'))
        g_sounds.setAudioEnabled(false)
    end)
    assertEq(#records, 0, 'nothing is logged')
    g_sounds.enableAudio()
    assertTrue(g_sounds.isAudioEnabled())
    pollSounds()
    assertFalse(playing:isPlaying(), 'a stopped sound stays stopped')
    assertEq(names(), {})
    g_sounds.setAudioEnabled(true)
    assertTrue(g_sounds.isAudioEnabled())
end)

test('every 26th finished sound brings a full Lua collection', function()
    silence()
    local collected = false
    local function garbage()
        local proxy = newproxy(true)
        getmetatable(proxy).__gc = function() collected = true end
    end
    local function finish(count)
        for _ = 1, count do g_sounds.play('/snd-limit'):stop() end
        pollSounds()
    end
    -- Earlier sounds counted too: finish sounds until a collection comes.
    collectgarbage('collect')
    collectgarbage('stop')
    garbage()
    for _ = 1, 26 do
        if collected then break end
        finish(1)
    end
    assertTrue(collected, 'a collection within 26')
    collectgarbage('stop')
    collected = false
    garbage()
    finish(25)
    assertFalse(collected, 'no collection after 25')
    finish(1)
    assertTrue(collected, 'the 26th collects')
    collectgarbage('restart')
end)

test('the listener moves; channels are made once per id', function()
    g_sounds.setPosition({ x = 10, y = -5 })
    local channel = g_sounds.getChannel(3)
    assertEq(channel:getClassName(), 'SoundChannel')
    assertEq(channel:getId(), 3)
    channel.marker = 'three'
    assertEq(g_sounds.getChannel(3).marker, 'three', 'the same channel')
    assertEq(g_sounds.getChannel(-7):getId(), -7, 'a negative id is a channel too')
end)

test('the catalogue of a directory without one loads nothing', function()
    local records = captureLog(function()
        assertFalse(g_sounds.loadClientFiles('/snd-no-assets/'))
    end)
    assertEq(#records, 0, 'no warning before client version 1300')
    g_resources.makeDir('snd-assets')
    assertTrue(g_resources.writeFileContents('/snd-assets/catalog-sound.json', '[]'))
    assertTrue(g_sounds.loadClientFiles('/snd-assets/'))
    assertEq(g_sounds.getAudioFileNameById(1), '')
    assertEq(g_sounds.getAudioFileNameById(-1), '')
end)
