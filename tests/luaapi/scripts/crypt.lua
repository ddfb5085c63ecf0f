-- g_crypt: UUIDs, the machine UUID, obscured values and the RSA key.

local uuidPattern = '^%x%x%x%x%x%x%x%x%-%x%x%x%x%-4%x%x%x%-[89ab]%x%x%x%-%x%x%x%x%x%x%x%x%x%x%x%x$'

test('genUUID gives a new random UUID text each time', function()
    local a, b = g_crypt.genUUID(), g_crypt.genUUID()
    assertTrue(a:match(uuidPattern), a)
    assertTrue(b:match(uuidPattern), b)
    assertNe(a, b)
end)

test('encrypt and decrypt round-trip with the machine key', function()
    for _, data in ipairs({ '', 'secret', 'with\0zero byte', string.rep('x', 300) }) do
        local text = g_crypt.encrypt(data)
        assertNe(text, data)
        assertEq(g_crypt.decrypt(text), data)
    end
    -- Four checksum bytes come before the data.
    assertEq(#g_crypt.encrypt(''), 8)
end)

test('decrypt refuses damaged and foreign texts', function()
    local text = g_crypt.encrypt('a value to keep')
    local middle = math.floor(#text / 2)
    local changed = text:sub(1, middle - 1) .. (text:sub(middle, middle) == 'A' and 'B' or 'A') .. text:sub(middle + 1)
    assertEq(g_crypt.decrypt(changed), '')
    assertEq(g_crypt.decrypt('not base64 !'), '')
    assertEq(g_crypt.decrypt('QUJD'), '') -- three bytes: shorter than the checksum
    assertEq(g_crypt.decrypt(), '')
end)

test('the machine UUID survives its stored form', function()
    local stored = g_crypt.getMachineUUID()
    assertType(stored, 'string')
    assertTrue(#stored > 36)
    local again = g_crypt.getMachineUUID()
    local secret = g_crypt.encrypt('bound to the machine UUID')
    assertTrue(g_crypt.setMachineUUID(again))
    assertEq(g_crypt.decrypt(secret), 'bound to the machine UUID')
    assertEq(g_crypt.getMachineUUID(), stored)
end)

test('setMachineUUID refuses texts it did not make', function()
    local before = g_crypt.getMachineUUID()
    assertFalse(g_crypt.setMachineUUID(''))
    assertFalse(g_crypt.setMachineUUID('garbage'))
    assertFalse(g_crypt.setMachineUUID(g_crypt.encrypt('not a uuid')))
    -- Stored UUIDs use the machine-independent key, not the machine key.
    assertFalse(g_crypt.setMachineUUID(g_crypt.encrypt(g_crypt.genUUID())))
    assertEq(g_crypt.getMachineUUID(), before)
end)

test('the RSA key is set from decimal texts', function()
    -- 61 * 53 = 3233, a 12-bit modulus: 2 bytes.
    g_crypt.rsaSetPublicKey('3233', '17')
    assertEq(g_crypt.rsaGetSize(), 2)
    g_crypt.rsaSetPrivateKey('61', '53', '2753')
    assertEq(g_crypt.rsaGetSize(), 2)
    -- 2^64 + 13 is a 65-bit modulus: 9 bytes.
    g_crypt.rsaSetPublicKey('18446744073709551629', '65537')
    assertEq(g_crypt.rsaGetSize(), 9)
end)
