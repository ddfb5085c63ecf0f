-- The framework's tables and classes carry every function under its name.

local singletons = {
    g_platform = { 'spawnProcess', 'getProcessId', 'isProcessRunning', 'copyFile', 'fileExists', 'removeFile',
        'killProcess', 'getTempPath', 'openUrl', 'getCPUName', 'getTotalSystemMemory', 'getMemoryUsage', 'getOSName',
        'getFileModificationTime', 'getDevice', 'getDeviceShortName', 'getOsShortName', 'isDesktop', 'isMobile',
        'isBrowser', 'isConsole', 'openDir' },
    g_app = { 'setName', 'setCompactName', 'setOrganizationName', 'isRunning', 'isStopping', 'getName',
        'getCompactName', 'getVersion', 'getBuildCompiler', 'getBuildDate', 'getBuildRevision', 'getBuildCommit',
        'getBuildType', 'getBuildArch', 'getOs', 'getStartupOptions', 'exit', 'restart',
        'isOnInputEvent', 'optimize', 'forceEffectOptimization', 'setDrawEffectOnTop', 'getFps', 'getGraphicsFps',
        'getProcessingFps', 'getMaxFps', 'setMaxFps', 'getTargetFps', 'setTargetFps', 'resetTargetFps',
        'isDrawingTexts', 'setDrawTexts', 'setLoadingAsyncTexture', 'isEncrypted', 'isScaled', 'setHUDScale',
        'setCreatureInformationScale', 'setAnimatedTextScale', 'setStaticTextScale', 'doScreenshot',
        'doMapScreenshot' },
    g_crypt = { 'genUUID', 'setMachineUUID', 'getMachineUUID', 'encrypt', 'decrypt', 'rsaSetPublicKey',
        'rsaSetPrivateKey', 'rsaGetSize' },
    g_clock = { 'micros', 'millis', 'seconds', 'realMillis', 'realMicros' },
    g_configs = { 'getSettings', 'get', 'loadSettings', 'load', 'unload', 'create', 'saveSettings' },
    g_logger = { 'log', 'fireOldMessages', 'setLogFile', 'setOnLog', 'debug', 'info', 'warning', 'error', 'fatal',
        'setLevel', 'getLevel' },
    g_modules = { 'discoverModules', 'autoLoadModules', 'discoverModule', 'ensureModuleLoaded', 'unloadModules',
        'reloadModules', 'getModule', 'getModules', 'getCurrentModule', 'enableAutoReload' },
    g_dispatcher = { 'addEvent', 'addEventEx', 'scheduleEvent', 'scheduleEventEx', 'cycleEvent', 'cycleEventEx',
        'deferEvent', 'deferEventEx' },
    g_resources = { 'addSearchPath', 'setupUserWriteDir', 'setWriteDir', 'searchAndAddPackages', 'removeSearchPath',
        'fileExists', 'directoryExists', 'getRealDir', 'getWorkDir', 'getUserDir', 'getWriteDir', 'getSearchPaths',
        'getRealPath', 'listDirectoryFiles', 'getDirectoryFiles', 'readFileContents', 'writeFileContents',
        'guessFilePath', 'isFileType', 'getFileName', 'getFileTime', 'makeDir', 'deleteFile', 'resolvePath',
        'fileChecksum', 'filesChecksums', 'selfChecksum', 'updateFiles', 'updateExecutable', 'createArchive',
        'decompressArchive' },
    g_sounds = { 'preload', 'play', 'getChannel', 'stopAll', 'enableAudio', 'disableAudio', 'setAudioEnabled',
        'isAudioEnabled', 'setPosition', 'createSoundEffect', 'isEaxEnabled', 'loadClientFiles',
        'getAudioFileNameById' },
    g_shaders = { 'createShader', 'createFragmentShader', 'createFragmentShaderFromCode', 'setupMapShader',
        'setupTextShader', 'setupItemShader', 'setupOutfitShader', 'setupMountShader', 'addMultiTexture', 'getShader',
        'clear' },
    g_graphics = { 'getViewportSize', 'getVendor', 'getRenderer', 'getVersion' },
    g_textures = { 'preload', 'clearCache', 'liveReload' },
    g_particles = { 'importParticle', 'getEffectsTypes', 'terminate' },
    g_mouse = { 'loadCursors', 'addCursor', 'pushCursor', 'popCursor', 'isCursorChanged', 'setUseNativeCursor',
        'isUsingNativeCursor', 'isPressed', 'getCursorId' },
    g_stats = { 'types', 'get', 'clear', 'clearAll', 'getSlow', 'clearSlow', 'getSleepTime', 'resetSleepTime',
        'getWidgetsInfo' },
    g_proxy = { 'addProxy', 'removeProxy', 'clear', 'setMaxActiveProxies', 'getProxies', 'getProxiesDebugInfo',
        'getPing' },
    g_http = { 'setUserAgent', 'setEnableTimeOutOnReadWrite', 'addCustomHeader', 'get', 'post', 'download', 'ws', 'wsSend', 'wsClose', 'cancel',
        'setMaxBodySize' },
}

local classes = {
    Config = { base = 'LuaObject', methods = { 'save', 'setValue', 'setList', 'getValue', 'getList', 'exists',
        'remove', 'setNode', 'getNode', 'getNodeSize', 'getOrCreateNode', 'mergeNode', 'getFileName', 'clear' } },
    Module = { base = 'LuaObject', methods = { 'load', 'unload', 'reload', 'canReload', 'canUnload', 'isLoaded',
        'isReloadble', 'isSandboxed', 'getDescription', 'getName', 'getAuthor', 'getWebsite', 'getVersion',
        'getSandbox', 'isAutoLoad', 'getAutoLoadPriority' } },
    LoginHttp = { base = 'LuaObject', methods = { 'httpLogin' } },
    Event = { base = 'LuaObject', methods = { 'cancel', 'execute', 'isCanceled', 'isExecuted' } },
    ScheduledEvent = { base = 'Event', methods = { 'nextCycle', 'ticks', 'remainingTicks', 'delay',
        'cyclesExecuted', 'maxCycles' } },
    SoundSource = { base = 'LuaObject', methods = { 'create', 'setName', 'play', 'stop', 'isPlaying', 'setGain',
        'setPosition', 'setVelocity', 'setFading', 'setLooping', 'setRelative', 'setReferenceDistance', 'setEffect',
        'removeEffect' } },
    CombinedSoundSource = { base = 'SoundSource', methods = {} },
    StreamSoundSource = { base = 'SoundSource', methods = {} },
    SoundEffect = { base = 'LuaObject', methods = { 'setPreset' } },
    ShaderProgram = { base = 'LuaObject', methods = {} },
    -- Its native base is ShaderProgram, which has no Lua functions.
    PainterShaderProgram = { base = 'LuaObject', methods = { 'addMultiTexture' } },
    UIQrCode = { base = 'UIWidget', methods = { 'create', 'getCode', 'getCodeBorder', 'setCode', 'setCodeBorder' } },
    UIGraph = { base = 'UIWidget', methods = { 'create', 'clear', 'createGraph', 'getGraphsCount', 'addValue',
        'setCapacity', 'setTitle', 'setShowLabels', 'setShowInfo', 'setLineWidth', 'setLineColor', 'setInfoText',
        'setInfoLineColor', 'setTextBackground', 'setGraphVisible' } },
    UIParticles = { base = 'UIWidget', methods = { 'create', 'addEffect', 'setEffect', 'clearEffects' } },
    ParticleEffectType = { base = 'LuaObject', methods = { 'create', 'getName', 'getDescription' } },
    Server = { base = 'LuaObject', methods = { 'create', 'close', 'isOpen', 'acceptNext' } },
    SoundChannel = { base = 'LuaObject', methods = { 'play', 'stop', 'enqueue', 'enable', 'disable', 'setGain',
        'getGain', 'setEnabled', 'isEnabled', 'getId' } },
}

local globals = { 'torect', 'topoint', 'tocolor', 'tosize', 'recttostring', 'pointtostring', 'colortostring',
    'sizetostring', 'iptostring', 'stringtoip', 'listSubnetAddresses', 'ucwords', 'regexMatch' }

local function count(t)
    local n = 0
    for _ in pairs(t) do n = n + 1 end
    return n
end

test('every singleton table holds exactly its functions', function()
    for name, functions in pairs(singletons) do
        local table = _G[name]
        assertType(table, 'table', name)
        assertNil(getmetatable(table), name .. ' is a plain table')
        for _, fn in ipairs(functions) do
            assertType(table[fn], 'function', name .. '.' .. fn)
        end
        assertEq(count(table), #functions, name .. ' has no other entries')
    end
end)

test('every global helper is a function', function()
    for _, name in ipairs(globals) do
        assertType(_G[name], 'function', name)
    end
end)

test('every class has its three tables and its methods', function()
    for name, class in pairs(classes) do
        local table = _G[name]
        assertType(table, 'table', name)
        assertEq(table.__name, name)
        assertEq(table.__baseName, class.base)
        assertEq(getmetatable(table).__index, _G[class.base], name .. ' looks up its base')
        assertType(_G[name .. '_fieldmethods'], 'table', name .. '_fieldmethods')
        local mt = _G[name .. '_mt']
        assertType(mt, 'table', name .. '_mt')
        assertEq(mt.methods, table)
        for _, method in ipairs(class.methods) do
            assertType(rawget(table, method), 'function', name .. ':' .. method)
        end
    end
end)
