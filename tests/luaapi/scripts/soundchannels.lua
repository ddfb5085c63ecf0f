-- SoundChannel on OpenAL Soft's null backend: queues that play round and
-- round in shuffled order, gains, stopping, enabling and the audio switch.

assertTrue(openAudioDevice(), 'the null device opens')

-- Files kept whole, so that a sound plays as soon as it starts.
local FILES = { '/chn-a.ogg', '/chn-b.ogg', '/chn-c.ogg', '/chn-d.ogg' }
for _, path in ipairs(FILES) do
    assertTrue(g_resources.writeFileContents(path, encodeOgg(2205, 1)))
    g_sounds.preload(path)
end

local function playing()
    local list = {}
    for _, sound in ipairs(playingSounds()) do
        if sound.source:isPlaying() then list[#list + 1] = sound end
    end
    return list
end

local function only()
    local list = playing()
    assertEq(#list, 1, 'one sound plays')
    return list[1]
end

local function reset(channel)
    channel:stop(0)
    channel:setGain(1)
    channel:enable()
    g_sounds.stopAll()
    for _ = 1, 2 do pollSounds() end
    assertEq(#playingSounds(), 0)
end

-- The channel of the id with the first `count` files queued, after the
-- poll that starts one of them.
local function started(id, count)
    local channel = g_sounds.getChannel(id)
    for i = 1, count do channel:enqueue(FILES[i], 0, 0, 0) end
    pollSounds()
    return channel
end

-- Ends the channel's sound and returns the name of the one it starts next.
local function next()
    only().source:stop()
    pollSounds()
    return only().name
end

test('enqueued sounds start at the next poll, one at a time, and the order goes round', function()
    local channel = g_sounds.getChannel(1)
    for i = 1, 3 do channel:enqueue(FILES[i], 0, 0, 0) end
    assertEq(#playingSounds(), 0, 'nothing starts during enqueue')
    pollSounds()
    local round = { only().name }
    for _ = 2, 3 do round[#round + 1] = next() end
    local sorted = { unpack(round) }
    table.sort(sorted)
    assertEq(sorted, { FILES[1], FILES[2], FILES[3] }, 'each once in a round')
    for i = 1, 6 do
        assertEq(next(), round[(i - 1) % 3 + 1], 'the same order again, turn ' .. i)
    end

    -- A fourth entry reshuffles all: every round holds the four, in one order.
    channel:enqueue(FILES[4], 0, 0, 0)
    local four = {}
    for i = 1, 4 do four[i] = next() end
    local sortedFour = { unpack(four) }
    table.sort(sortedFour)
    assertEq(sortedFour, FILES)
    for i = 1, 4 do assertEq(next(), four[i]) end
    reset(channel)
end)

test('a queued sound ends by itself and the next follows', function()
    local channel = started(2, 2)
    local first = only().source
    waitFor(function()
        pollSounds()
        local list = playing()
        return #list == 1 and list[1].source ~= first
    end, 'the second starts once the first has played')
    reset(channel)
end)

test('the channel gain multiplies each sound\'s own', function()
    local channel = g_sounds.getChannel(3)
    channel:setGain(0.5)
    assertEq(channel:getGain(), 0.5)
    channel:enqueue(FILES[1], 0, 0.8, 1)
    pollSounds()
    assertTrue(math.abs(only().gain - 0.4) < 1e-6, '0.8 on a channel of 0.5')
    channel:setGain(0.5)
    assertEq(only().gain, 0.5, 'a new channel gain alone on the sound that plays')
    next()
    assertTrue(math.abs(only().gain - 0.4) < 1e-6, 'the next plays at its own gain times 0.5')
    reset(channel)

    channel:setGain(0.5)
    channel:enqueue(FILES[2], 0, 0, 1)
    pollSounds()
    assertEq(only().gain, 0.5, 'gain 0 in the queue is 1')
    local played = channel:play(FILES[3], 0, 0.5, 1)
    assertEq(only().source, played, 'play replaces the current sound')
    assertEq(only().gain, 0.25)
    reset(channel)
end)

test('stop with no fade empties the queue and silences the channel at once', function()
    local channel = started(4, 3)
    local current = only().source
    channel:stop(0)
    assertFalse(current:isPlaying())
    for _ = 1, 3 do pollSounds() end
    assertEq(#playingSounds(), 0, 'nothing follows')
    reset(channel)
end)

test('stop with a fade lets the sound fade out, and nothing follows', function()
    local channel = started(5, 2)
    local sound = only()
    sound.source:setLooping(true)
    channel:stop(2)
    for _ = 1, 10 do pollSounds() end
    assertTrue(math.abs(only().gain - 0.5) < 0.06, 'half way after one second')
    for _ = 1, 11 do pollSounds() end
    assertFalse(sound.source:isPlaying(), 'the fade ended the sound')
    pollSounds()
    assertEq(#playingSounds(), 0, 'the queue was emptied')
    reset(channel)
end)

test('a disabled channel plays nothing and keeps its queue', function()
    local channel = started(6, 1)
    local current = only().source
    current:setFading(2, 5) -- even while it fades out
    channel:disable()
    assertFalse(channel:isEnabled())
    assertFalse(current:isPlaying(), 'disable stops the sound at once')
    assertNil(channel:play(FILES[2], 0, 0, 0))
    for _ = 1, 3 do pollSounds() end
    assertEq(#playingSounds(), 0)

    channel:setEnabled(true)
    assertTrue(channel:isEnabled())
    assertEq(only().name, FILES[1], 'enabling starts the queue during the call')
    local again = only().source
    channel:setEnabled(true)
    assertEq(only().source, again, 'enabling an enabled channel does nothing')
    reset(channel)
end)

test('audio off silences channels; on again, they go on with their queues', function()
    local channel = started(7, 1)
    local single = g_sounds.play(FILES[2])
    single:setLooping(true)
    g_sounds.disableAudio()
    assertEq(#playing(), 0, 'every sound stopped')
    assertNil(channel:play(FILES[3], 0, 0, 0))
    for _ = 1, 3 do pollSounds() end
    assertEq(#playingSounds(), 0, 'nothing starts while audio is off')
    g_sounds.enableAudio()
    pollSounds()
    assertEq(only().name, FILES[1], 'the queue plays again; the single sound stays stopped')
    reset(channel)
end)

test('stopAll empties every channel\'s queue', function()
    local first, second = g_sounds.getChannel(8), g_sounds.getChannel(9)
    first:enqueue(FILES[1], 0, 0, 0)
    second:enqueue(FILES[2], 0, 0, 0)
    pollSounds()
    assertEq(#playing(), 2)
    g_sounds.stopAll()
    for _ = 1, 3 do pollSounds() end
    assertEq(#playingSounds(), 0, 'the channels stay silent')
    first:enqueue(FILES[3], 0, 0, 0)
    pollSounds()
    assertEq(only().name, FILES[3], 'until something is enqueued')
    reset(first)
end)
