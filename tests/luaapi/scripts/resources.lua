-- g_resources: the virtual file tree. This directory is the work directory;
-- the write directory is a fresh temporary directory of the host.

local function contains(list, item)
    for _, value in ipairs(list) do
        if value == item then return true end
    end
    return false
end

test('the work and write directories are set up', function()
    assertEq(g_resources.getWriteDir(), tempDir())
    assertTrue(g_resources.getWorkDir() ~= '', 'a work directory')
    local paths = g_resources.getSearchPaths()
    assertTrue(contains(paths, tempDir()), 'the write directory is searched')
    assertTrue(g_resources.fileExists('/lib/harness.lua'))
    assertTrue(g_resources.directoryExists('/lib'))
    assertFalse(g_resources.fileExists('/lib'), 'a directory is no file')
    assertTrue(g_resources.directoryExists('/downloads'))
end)

test('files round-trip through the write directory', function()
    local name = '/luaapi-resources.txt'
    assertTrue(g_resources.writeFileContents(name, 'line one\n\0binary\255'))
    assertTrue(g_resources.fileExists(name))
    assertEq(g_resources.readFileContents(name), 'line one\n\0binary\255')
    assertEq(g_resources.getRealDir(name), tempDir())
    assertEq(g_resources.getRealPath(name), tempDir() .. '/' .. name)
    assertEq(readOsFile(tempDir() .. name), 'line one\n\0binary\255')
    assertTrue(g_resources.getFileTime(name) > 0)
    assertTrue(g_resources.deleteFile(name))
    assertFalse(g_resources.fileExists(name))
    assertFalse(g_resources.deleteFile(name))
end)

test('reading a missing file raises an error', function()
    assertError(function() g_resources.readFileContents('/luaapi-missing.txt') end,
        "C++ call failed: unable to open file '/luaapi-missing.txt': ")
end)

test('a name holding a NUL byte is refused by every file operation', function()
    -- Each would otherwise reach the file named by the part before the NUL.
    local cut = '/lib/harness.lua\0.txt'
    local operations = {
        readFileContents = function() return g_resources.readFileContents(cut) end,
        fileExists = function() return g_resources.fileExists(cut) end,
        directoryExists = function() return g_resources.directoryExists('/lib\0x') end,
        writeFileContents = function() return g_resources.writeFileContents('/luaapi-nul\0.txt', 'x') end,
        deleteFile = function() return g_resources.deleteFile('/luaapi-nul\0.txt') end,
        makeDir = function() return g_resources.makeDir('luaapi-nul\0dir') end,
        listDirectoryFiles = function() return g_resources.listDirectoryFiles('/lib\0x', false, true, false) end,
        getDirectoryFiles = function() return g_resources.getDirectoryFiles(tempDir() .. '\0x', true, false) end,
        getRealDir = function() return g_resources.getRealDir(cut) end,
        getFileTime = function() return g_resources.getFileTime(cut) end,
        resolvePath = function() return g_resources.resolvePath(cut) end,
        fileChecksum = function() return g_resources.fileChecksum(cut) end,
        addSearchPath = function() return g_resources.addSearchPath(tempDir() .. '\0x', false) end,
        setWriteDir = function() return g_resources.setWriteDir(tempDir() .. '\0x', false) end,
        platformFileExists = function() return g_platform.fileExists(tempDir() .. '\0x') end,
        platformCopyFile = function() return g_platform.copyFile(tempDir() .. '\0x', tempDir() .. '/copy') end,
        platformRemoveFile = function() return g_platform.removeFile(tempDir() .. '\0x') end,
        platformOpenDir = function() return g_platform.openDir(tempDir() .. '\0x', true) end,
    }
    for name, operation in pairs(operations) do
        assertError(operation, "it holds a NUL byte", name)
    end
    assertError(operations.readFileContents, "invalid file name '/lib/harness.lua\\0.txt'")
    assertEq(g_resources.getWriteDir(), tempDir(), 'the write directory stays')
end)

test('paths resolve against the running script', function()
    -- This script lies at the root of the tree.
    assertEq(g_resources.resolvePath('file.txt'), '/file.txt')
    assertEq(g_resources.resolvePath('/a//b'), '/a/b')
    assertEq(g_resources.resolvePath('/a///b'), '/a//b')
    assertEq(g_resources.resolvePath('/kept/as/is'), '/kept/as/is')
    assertTrue(g_resources.fileExists('lib/harness.lua'))
end)

test('texts made on the fly stay valid for the whole call', function()
    -- Relative paths make the call ask Lua for the running script, which
    -- may collect garbage while native code still reads the argument.
    local pause = collectgarbage('setpause', 0)
    for i = 1, 300 do
        local name = string.rep('d', 64) .. i
        assertEq(g_resources.resolvePath(name), '/' .. name)
    end
    collectgarbage('setpause', pause)
end)

test('the path helpers work on the text alone', function()
    assertTrue(g_resources.isFileType('init.lua', 'lua'))
    assertFalse(g_resources.isFileType('init.LUA', 'lua'))
    assertFalse(g_resources.isFileType('lua', 'lua'))
    assertEq(g_resources.guessFilePath('init', 'lua'), 'init.lua')
    assertEq(g_resources.guessFilePath('init.lua', 'lua'), 'init.lua')
    assertEq(g_resources.getFileName('/a/b/c.txt'), 'c.txt')
    assertEq(g_resources.getFileName('a\\b'), 'b')
    assertEq(g_resources.getFileName('plain'), 'plain')
end)

test('listings of the virtual tree are sorted', function()
    local files = g_resources.listDirectoryFiles('/lib')
    assertTrue(contains(files, 'harness.lua'))
    assertTrue(contains(g_resources.listDirectoryFiles('/lib', true), '/lib/harness.lua'))
    assertTrue(g_resources.makeDir('luaapi-tree/inner'))
    assertTrue(g_resources.directoryExists('/luaapi-tree/inner'))
    assertTrue(g_resources.writeFileContents('/luaapi-tree/b.txt', 'b'))
    assertTrue(g_resources.writeFileContents('/luaapi-tree/a.txt', 'a'))
    assertTrue(g_resources.writeFileContents('/luaapi-tree/inner/c.txt', 'c'))
    assertEq(g_resources.listDirectoryFiles('/luaapi-tree'), { 'a.txt', 'b.txt', 'inner' })
    assertEq(g_resources.listDirectoryFiles('/luaapi-tree', true, false, true),
        { '/luaapi-tree/a.txt', '/luaapi-tree/b.txt', '/luaapi-tree/inner/c.txt' })
    assertEq(g_resources.listDirectoryFiles('/luaapi-no-such-dir'), {})
end)

test('listings of the real file system', function()
    local dir = tempDir() .. '/luaapi-os'
    assertTrue(g_resources.makeDir('luaapi-os'))
    assertTrue(g_resources.writeFileContents('/luaapi-os/real.txt', 'x'))
    assertEq(g_resources.getDirectoryFiles(dir, true, false), { 'real.txt' })
    assertEq(g_resources.getDirectoryFiles(dir, false, false), { dir .. '/real.txt' })
    assertEq(g_resources.getDirectoryFiles(dir .. '/missing', true, false), {})
    -- Listing mounts the directory in front.
    assertEq(g_resources.getSearchPaths()[1], dir)
    assertTrue(g_resources.removeSearchPath(dir))
end)

test('search paths are added and removed', function()
    local dir = tempDir() .. '/luaapi-mount'
    assertTrue(g_resources.makeDir('luaapi-mount'))
    assertTrue(g_resources.writeFileContents('/luaapi-mount/mounted.txt', 'mounted'))
    assertFalse(g_resources.fileExists('/mounted.txt'))
    assertTrue(g_resources.addSearchPath(dir, true))
    assertEq(g_resources.getSearchPaths()[1], dir)
    assertEq(g_resources.readFileContents('/mounted.txt'), 'mounted')
    assertTrue(g_resources.removeSearchPath(dir))
    assertFalse(g_resources.fileExists('/mounted.txt'))
    assertFalse(g_resources.removeSearchPath(dir))
    assertFalse(g_resources.addSearchPath(tempDir() .. '/luaapi-no-such-dir', false))
end)

test('checksums are lower-case CRC-32 texts', function()
    assertTrue(g_resources.writeFileContents('/luaapi-sum.txt', 'data'))
    assertTrue(g_resources.writeFileContents('/luaapi-empty.txt', ''))
    assertEq(g_resources.fileChecksum('/luaapi-sum.txt'), 'adf3f363')
    assertEq(g_resources.fileChecksum('/luaapi-empty.txt'), '0')
    -- The first checksum of a path is kept.
    assertTrue(g_resources.writeFileContents('/luaapi-sum.txt', 'luaapi checksum'))
    assertEq(g_resources.fileChecksum('/luaapi-sum.txt'), 'adf3f363')
    assertEq(g_resources.fileChecksum('/luaapi-no-such-file'), '')
    local all = g_resources.filesChecksums()
    assertEq(all['/luaapi-sum.txt'], '342aee6d')
    assertType(all['/lib/harness.lua'], 'string')
    assertTrue(g_resources.selfChecksum():match('^%x+$'))
end)

test('updateFiles reports files that were not downloaded', function()
    local records = captureLog(function()
        g_resources.updateFiles({ ['/luaapi-not-downloaded.txt'] = string.rep('0', 32) })
    end)
    local texts = logTexts(records)
    assertContains(texts[1], 'Updating client, 1 files')
    assertContains(table.concat(texts, '\n'), 'Cannot find file: luaapi-not-downloaded.txt in downloads')
    assertEq(g_resources.getWriteDir(), tempDir(), 'the write directory is back')
end)

test('archives are bound but do nothing', function()
    assertEq(g_resources.createArchive({}), '')
    assertEq(g_resources.createArchive({ a = 'b' }), '')
    assertEq(g_resources.decompressArchive('anything'), {})
end)

test('a table argument must be a table', function()
    local message = assertError(function() g_resources.createArchive(42) end, 'C++ call failed: ')
    assertContains(message, 'number')
    assertError(function() g_resources.updateFiles('name') end, 'C++ call failed: ')
end)
