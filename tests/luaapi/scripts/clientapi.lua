-- The client's registration makes every table, global function and class of
-- its manifest (lib/clientapimanifest.lua), in the manifest's order, with
-- nothing more; what is not bound yet is listed there as pending.

local manifest = dofile('lib/clientapimanifest.lua')
local pending = manifest.pending
-- The names the client's registration made, in order (the host records them).
local order = CLIENT_REGISTRATION_ORDER
local registered = {}
for _, name in ipairs(order) do registered[name] = true end

local function functionNames(t)
    local names = {}
    for k, v in pairs(t) do
        if type(v) == 'function' then names[k] = true end
    end
    return names
end

-- Checks one table's functions against the manifest's names; `key` builds
-- the pending key of a name.
local function checkFunctions(t, names, key, problems)
    local listed = {}
    for _, name in ipairs(names) do
        listed[name] = true
        local bound = type(rawget(t, name)) == 'function'
        if bound and pending[key(name)] then
            problems[#problems + 1] = key(name) .. ' is bound: take it off the pending list'
        elseif not bound and not pending[key(name)] then
            problems[#problems + 1] = key(name) .. ' is missing and not pending'
        end
    end
    for name in pairs(functionNames(t)) do
        if not listed[name] then problems[#problems + 1] = key(name) .. ' is not in the manifest' end
    end
end

local function report(problems)
    assertEq(#problems, 0, table.concat(problems, '\n'))
end

test('every singleton table holds its functions and no others', function()
    local problems = {}
    for _, entry in ipairs(manifest.tables) do
        local t = rawget(_G, entry.name)
        if pending[entry.name] then
            if t ~= nil then problems[#problems + 1] = entry.name .. ' exists: take it off the pending list' end
        elseif type(t) ~= 'table' then
            problems[#problems + 1] = entry.name .. ' is missing and not pending'
        else
            assertNil(getmetatable(t), entry.name .. ' is a plain table')
            checkFunctions(t, entry.functions, function(name) return entry.name .. '.' .. name end, problems)
        end
    end
    report(problems)
end)

test('every global function is bound or pending', function()
    local problems = {}
    for _, name in ipairs(manifest.globals) do
        local bound = type(rawget(_G, name)) == 'function'
        if bound == (pending[name] ~= nil) then
            problems[#problems + 1] = name .. (bound and ' is bound: take it off the pending list' or ' is missing and not pending')
        end
    end
    report(problems)
end)

test('every class has its base, its names and its operations', function()
    local problems = {}
    for _, class in ipairs(manifest.classes) do
        local t = rawget(_G, class.name)
        if pending[class.name] then
            if registered[class.name] then
                problems[#problems + 1] = class.name .. ' is registered: take it off the pending list'
            end
        elseif type(t) ~= 'table' or not registered[class.name] then
            problems[#problems + 1] = class.name .. ' is not registered and not pending'
        elseif not class.operations then
            problems[#problems + 1] = class.name .. ' is registered: list its operations'
        else
            assertEq(t.__name, class.name, class.name .. '.__name')
            assertEq(t.__baseName, class.base, class.name .. '.__baseName')
            assertEq(getmetatable(t).__index, _G[class.base], class.name .. ' looks up its base')
            assertEq(type(rawget(t, 'create')) == 'function' or pending[class.name .. '.create'] ~= nil, class.create,
                class.name .. ' has a create function as listed')
            checkFunctions(t, class.operations, function(name)
                return name == 'create' and class.name .. '.create' or class.name .. ':' .. name
            end, problems)
        end
    end
    report(problems)
end)

test('the tables, globals and classes are registered in the manifest order', function()
    local expected = {}
    local function expect(name)
        if not pending[name] then expected[#expected + 1] = name end
    end
    for _, entry in ipairs(manifest.tables) do expect(entry.name) end
    for _, name in ipairs(manifest.globals) do expect(name) end
    for _, class in ipairs(manifest.classes) do expect(class.name) end
    local known = {}
    for _, name in ipairs(expected) do known[name] = true end
    local seen = {}
    for _, name in ipairs(order) do
        if known[name] then seen[#seen + 1] = name end
    end
    assertEq(seen, expected)
end)
