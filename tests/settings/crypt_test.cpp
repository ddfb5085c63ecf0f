/*
 * Tests Crypt, which stores short texts encrypted under a key derived from a name and a UUID, and
 * also offers raw RSA, UUIDs and CRC-32. A stored text is Base64 over an XORed checksum and data,
 * so decrypting with another key shows up as a checksum mismatch and gives an empty text. The
 * tests rebuild that form by hand, change one key ingredient at a time, and feed in damaged input.
 * The RSA tests share one generated key and compare results with OpenSSL's own big-number
 * arithmetic.
 */
#include "settings/crypt.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "stdext/random.h"
#include "stdext/uuid.h"

namespace {

// Puts a different character at `pos`, and one that is still valid Base64, so the damage has to be
// caught by the checksum and not by the decoder. `pos` must lie inside the text.
std::string flipOneCharacter(std::string text, size_t pos)
{
    text[pos] = text[pos] == 'A' ? 'B' : 'A';
    return text;
}

// Decrypts the stored form by hand: Base64, XOR with the key made from the
// UUID of namespace and name, then a little-endian Adler-32 and the data.
std::string openByHand(const Crypt& crypt, const std::string& text, const stdext::uuid& nameSpace,
                       const std::string& name, uint32_t& checksum)
{
    // The 16 UUID bytes fold into an 8-byte key that repeats: position 0 uses u[15] ^ u[7],
    // position 7 uses u[8] ^ u[0], and position 8 starts over. The text must decode to at least
    // four bytes, as the checksum is read without a length check.
    const auto u = stdext::uuid::nameBased(nameSpace, name).bytes();
    std::string block = crypt.base64Decode(text);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(block[i] ^ u[15 - i % 8] ^ u[7 - i % 8]);
    // Lowest byte first: 27 01 4D 02 gives 0x024D0127.
    checksum = 0;
    for (int i = 0; i < 4; ++i)
        checksum |= static_cast<uint32_t>(static_cast<uint8_t>(block[i])) << (8 * i);
    return block.substr(4);
}

} // namespace

TEST(Crypt, EncryptDecryptRoundTrips)
{
    Crypt crypt;
    // The fourth text holds zero bytes, so its length is given and must survive the round trip.
    const std::string texts[] = {"", "a", "password123", std::string("\0\x01\xff\0", 4), std::string(1000, 'x')};
    for (bool useMachineUUID : {true, false}) {
        for (const auto& text : texts) {
            const std::string encrypted = crypt.encrypt(text, useMachineUUID);
            // Four checksum bytes are added, then Base64 turns each started group of 3 bytes into
            // 4 characters. For "a" that is 5 bytes, (5 + 2) / 3 = 2 groups and 8 characters.
            EXPECT_EQ(encrypted.size(), (text.size() + 4 + 2) / 3 * 4);
            EXPECT_EQ(crypt.decrypt(encrypted, useMachineUUID), text);
        }
    }
    EXPECT_EQ(crypt.encrypt("").size(), 8u);
}

TEST(Crypt, StoredFormIsChecksumAndDataXoredWithTheNameBasedKey)
{
    Crypt crypt;
    // A fixed name makes the key the same on each machine, so the by-hand decryption can repeat
    // it.
    crypt.setKeyNameSource([] { return std::string("korvalinCPUOS/home/u/"); });
    uint32_t checksum = 0;

    const std::string machineIndependent = crypt.encrypt("abc", false);
    EXPECT_EQ(openByHand(crypt, machineIndependent, *stdext::uuid::fromString(Crypt::DefaultNamespaceUUID),
                         "korvalinCPUOS/home/u/", checksum),
              "abc");
    // Adler-32 of "abc": the low half is 1 + 97 + 98 + 99 = 295 = 0x127, the high half is 98 + 196
    // + 295 = 589 = 0x24D.
    EXPECT_EQ(checksum, 0x024D0127u);

    // With the flag set the namespace is the machine UUID, nil until made.
    const std::string machineBound = crypt.encrypt("abc", true);
    EXPECT_EQ(openByHand(crypt, machineBound, stdext::uuid(), "korvalinCPUOS/home/u/", checksum), "abc");
    EXPECT_EQ(checksum, 0x024D0127u);
}

TEST(Crypt, KeyDependsOnFlagNameAndNamespace)
{
    Crypt crypt;
    // Makes the machine UUID first, so that the machine-bound key is no longer based on the nil
    // one.
    crypt.getMachineUUID();
    const std::string withMachine = crypt.encrypt("secret", true);
    const std::string withoutMachine = crypt.encrypt("secret", false);
    EXPECT_EQ(crypt.decrypt(withMachine, false), "");
    EXPECT_EQ(crypt.decrypt(withoutMachine, true), "");

    const std::string key = crypt.getCryptKey(false);
    EXPECT_EQ(key.size(), 8u);
    EXPECT_EQ(crypt.getCryptKey(false), key);

    crypt.setKeyNameSource([] { return Crypt::makeKeyName("otherapp", "/home/u/"); });
    EXPECT_NE(crypt.getCryptKey(false), key);
    EXPECT_EQ(crypt.decrypt(withoutMachine, false), "");
    // Gives the same key as the source that was in place at the start, so the earlier text opens
    // again.
    crypt.setKeyNameSource([] { return Crypt::makeKeyName("korvalin", ""); });
    EXPECT_EQ(crypt.decrypt(withoutMachine, false), "secret");

    EXPECT_FALSE(crypt.setNamespaceUUID("not a uuid"));
    EXPECT_EQ(crypt.getNamespaceUUID(), Crypt::DefaultNamespaceUUID);
    // Braces and capitals are accepted, and the UUID is given back in plain lower case.
    EXPECT_TRUE(crypt.setNamespaceUUID("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}"));
    EXPECT_EQ(crypt.getNamespaceUUID(), "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    EXPECT_EQ(crypt.decrypt(withoutMachine, false), "");
    // The machine-bound key uses the machine UUID as its namespace, so changing the configurable
    // one does not affect it.
    EXPECT_EQ(crypt.decrypt(withMachine, true), "secret");
}

TEST(Crypt, KeyFollowsTheTextsAndUuidItIsMadeOf)
{
    Crypt crypt;
    std::string compactName = "korvalin";
    // Captures the name by reference, so a change to it is visible at the next call. A key cached
    // from the first call would fail the checks below.
    crypt.setKeyNameSource([&] { return Crypt::makeKeyName(compactName, "/home/u/"); });
    const std::string machineBound = crypt.encrypt("v", true);
    const std::string machineIndependent = crypt.encrypt("v", false);

    // A script renames the application: the source gives another name.
    compactName = "renamed";
    EXPECT_EQ(crypt.decrypt(machineIndependent, false), "");
    EXPECT_EQ(crypt.decrypt(machineBound, true), "");
    compactName = "korvalin";
    EXPECT_EQ(crypt.decrypt(machineIndependent, false), "v");
    EXPECT_EQ(crypt.decrypt(machineBound, true), "v");

    // The machine UUID was nil; making one changes the machine-bound key only.
    crypt.getMachineUUID();
    EXPECT_EQ(crypt.decrypt(machineBound, true), "");
    EXPECT_EQ(crypt.decrypt(machineIndependent, false), "v");
}

TEST(Crypt, DecryptRefusesDamagedAndForeignTexts)
{
    Crypt crypt;
    const std::string encrypted = crypt.encrypt("a value worth keeping", true);
    // The middle character damages the data; the one at position 0 damages the stored checksum
    // itself.
    EXPECT_EQ(crypt.decrypt(flipOneCharacter(encrypted, encrypted.size() / 2)), "");
    EXPECT_EQ(crypt.decrypt(flipOneCharacter(encrypted, 0)), "");

    // "YWJj" is well-formed Base64 but holds 3 bytes, fewer than the checksum needs. The others
    // are empty, lack padding, contain a space or use characters outside the alphabet.
    const char* invalid[] = {"", "YWJj", "YWI", "YWJjZA", "YWJj ZGVm", "!!!!!!!!"};
    for (const char* text : invalid)
        EXPECT_EQ(crypt.decrypt(text), "") << text;
}

TEST(Crypt, XorCryptIsCyclicAndIgnoresAnEmptyKey)
{
    std::string buffer("\x00\x01\x02\x03\x04", 5);
    Crypt::xorCrypt(buffer, "");
    EXPECT_EQ(buffer, std::string("\x00\x01\x02\x03\x04", 5));
    // The two key bytes alternate: positions 0, 2 and 4 are XORed with ff, so 02 becomes fd and 04
    // becomes fb, while 1 and 3 meet 00 and stay.
    Crypt::xorCrypt(buffer, std::string("\xff\x00", 2));
    EXPECT_EQ(buffer, std::string("\xff\x01\xfd\x03\xfb", 5));
}

TEST(Crypt, MachineUuidSurvivesStorage)
{
    Crypt crypt;
    const std::string first = crypt.getMachineUUID();
    // Asked for twice because both returned texts must restore the same machine UUID, as the two
    // halves below check.
    const std::string second = crypt.getMachineUUID();

    Crypt restored;
    EXPECT_TRUE(restored.setMachineUUID(first));
    const std::string value = restored.encrypt("bound to the machine", true);
    EXPECT_EQ(crypt.decrypt(value, true), "bound to the machine");
    EXPECT_TRUE(restored.setMachineUUID(second));
    EXPECT_EQ(crypt.decrypt(restored.encrypt("again", true), true), "again");

    // Refused texts keep the machine UUID as it was.
    const std::string refused[] = {
        "",
        "garbage",
        restored.encrypt("6ba7b810-9dad-11d1-80b4-00c04fd430c8", true),  // machine-bound key
        restored.encrypt("6ba7b810-9dad-11d1-80b4-00c04fd430c", false),   // 34 characters
        restored.encrypt("zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz", false), // 36, not a UUID
    };
    for (const auto& text : refused) {
        EXPECT_FALSE(restored.setMachineUUID(text)) << text;
        // Encrypting with one object and decrypting with the other proves that both still hold the
        // same machine UUID after the refusal.
        EXPECT_EQ(crypt.decrypt(restored.encrypt("still", true), true), "still");
    }
}

TEST(Crypt, GenUuidGivesVersionFourTexts)
{
    const std::string text = g_crypt.genUUID();
    ASSERT_TRUE(stdext::uuid::fromString(text).has_value());
    // Index 14 is the first digit of the third group, after 8 + 1 + 4 + 1 characters; it holds the
    // UUID version.
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(g_crypt.genUUID(), text);
}

TEST(Crypt, Crc32IsUnpaddedHex)
{
    EXPECT_EQ(g_crypt.crc32("abc"), "352441c2");
    EXPECT_EQ(g_crypt.crc32("abc", true), "352441C2");
    EXPECT_EQ(g_crypt.crc32("123456789"), "cbf43926");
    // The CRC of no data is 0, printed as one digit because leading zeros are not added.
    EXPECT_EQ(g_crypt.crc32(""), "0");
}

namespace {

struct BnDeleter
{
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

// The text from BN_bn2dec belongs to the caller and must be released with OPENSSL_free, so it is
// copied into a string first.
std::string decimal(const BIGNUM* bn)
{
    char* text = BN_bn2dec(bn);
    std::string out(text);
    OPENSSL_free(text);
    return out;
}

// Holds one RSA key for the whole suite as decimal texts, the form in which the rsaSet calls take
// it, plus helpers that compute the expected blocks without using Crypt.
class CryptRsa : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, which is why the key parts are static.
    static void SetUpTestSuite()
    {
        EVP_PKEY* key = EVP_RSA_gen(1024);
        ASSERT_NE(key, nullptr);
        const char* names[] = {OSSL_PKEY_PARAM_RSA_N, OSSL_PKEY_PARAM_RSA_E, OSSL_PKEY_PARAM_RSA_D,
                               OSSL_PKEY_PARAM_RSA_FACTOR1, OSSL_PKEY_PARAM_RSA_FACTOR2};
        // Must stay in the same order as `names`, since the loop pairs the two arrays by index.
        std::string* parts[] = {&n, &e, &d, &p, &q};
        for (size_t i = 0; i < 5; ++i) {
            // Starting from null makes OpenSSL allocate the number, which then has to be freed
            // here.
            BIGNUM* bn = nullptr;
            ASSERT_EQ(EVP_PKEY_get_bn_param(key, names[i], &bn), 1);
            *parts[i] = decimal(bn);
            BN_free(bn);
        }
        EVP_PKEY_free(key);
    }

    // An independent m^e mod n, as a block of the modulus length.
    static std::vector<uint8_t> modExp(const std::vector<uint8_t>& block, const std::string& exponent)
    {
        BIGNUM* raw = nullptr;
        BN_dec2bn(&raw, n.c_str());
        Bn modulus(raw);
        // Cleared because `modulus` now owns the first number; BN_dec2bn would otherwise write the
        // exponent into it.
        raw = nullptr;
        BN_dec2bn(&raw, exponent.c_str());
        Bn power(raw);
        Bn m(BN_bin2bn(block.data(), static_cast<int>(block.size()), nullptr));
        Bn result(BN_new());
        std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> context(BN_CTX_new(), &BN_CTX_free);
        EXPECT_EQ(BN_mod_exp(result.get(), m.get(), power.get(), modulus.get(), context.get()), 1);
        std::vector<uint8_t> out(block.size());
        // Pads with leading zeros to the block length; a small result would otherwise fill fewer
        // bytes and not line up for the comparison.
        BN_bn2binpad(result.get(), out.data(), static_cast<int>(out.size()));
        return out;
    }

    static std::vector<uint8_t> randomBlockBelowModulus()
    {
        std::vector<uint8_t> block(128);
        for (auto& b : block)
            b = static_cast<uint8_t>(stdext::randomRange(0, 255));
        // A 1024-bit modulus has its top bit set, so its first byte is at least 0x80. Starting
        // with 0x01 therefore keeps the block below it, as RSA requires.
        block[0] = 0x01;
        return block;
    }

    static inline std::string n, e, d, p, q;
};

} // namespace

TEST_F(CryptRsa, RawEncryptionIsModularExponentiation)
{
    Crypt crypt;
    ASSERT_TRUE(crypt.rsaSetPublicKey(n, e));
    ASSERT_EQ(crypt.rsaGetSize(), 128);

    const std::vector<uint8_t> plain = randomBlockBelowModulus();
    std::vector<uint8_t> block = plain;
    ASSERT_TRUE(crypt.rsaEncrypt(block.data(), block.size()));
    EXPECT_EQ(block, modExp(plain, e));

    // Without the private part the block cannot come back.
    std::vector<uint8_t> copy = block;
    // The refused call must also leave the buffer as it was, which the comparison with `block`
    // checks.
    EXPECT_FALSE(crypt.rsaDecrypt(copy.data(), copy.size()));
    EXPECT_EQ(copy, block);

    ASSERT_TRUE(crypt.rsaSetPrivateKey(p, q, d));
    ASSERT_TRUE(crypt.rsaDecrypt(block.data(), block.size()));
    EXPECT_EQ(block, plain);
}

TEST_F(CryptRsa, PrivateDecryptionUsesD)
{
    Crypt crypt;
    ASSERT_TRUE(crypt.rsaSetPublicKey(n, e));
    ASSERT_TRUE(crypt.rsaSetPrivateKey(p, q, d));
    // Any block below the modulus can serve as cipher text, so decryption is tested here without
    // encrypting first.
    const std::vector<uint8_t> cipher = randomBlockBelowModulus();
    std::vector<uint8_t> block = cipher;
    ASSERT_TRUE(crypt.rsaDecrypt(block.data(), block.size()));
    EXPECT_EQ(block, modExp(cipher, d));
}

TEST_F(CryptRsa, RefusesBlocksOfTheWrongSizeOrValue)
{
    Crypt crypt;
    ASSERT_TRUE(crypt.rsaSetPublicKey(n, e));
    ASSERT_TRUE(crypt.rsaSetPrivateKey(p, q, d));

    // All bits set in 128 bytes is 2^1024 - 1, too large for a 1024-bit modulus although the
    // length is right.
    std::vector<uint8_t> tooLarge(128, 0xFF);
    EXPECT_FALSE(crypt.rsaEncrypt(tooLarge.data(), tooLarge.size()));
    EXPECT_FALSE(crypt.rsaDecrypt(tooLarge.data(), tooLarge.size()));
    EXPECT_EQ(tooLarge, std::vector<uint8_t>(128, 0xFF));

    // One byte short of the modulus, though its value would be small enough.
    std::vector<uint8_t> shortBlock(127, 0x11);
    EXPECT_FALSE(crypt.rsaEncrypt(shortBlock.data(), shortBlock.size()));
    EXPECT_FALSE(crypt.rsaDecrypt(shortBlock.data(), shortBlock.size()));
    EXPECT_EQ(shortBlock, std::vector<uint8_t>(127, 0x11));
}

TEST_F(CryptRsa, NothingWorksBeforeThePublicKey)
{
    Crypt crypt;
    EXPECT_EQ(crypt.rsaGetSize(), 0);
    std::vector<uint8_t> block(128, 0x01);
    EXPECT_FALSE(crypt.rsaEncrypt(block.data(), block.size()));
    // With no key the size is 0 too, so comparing the length with rsaGetSize() alone would let
    // this call through.
    EXPECT_FALSE(crypt.rsaEncrypt(block.data(), 0));
    EXPECT_FALSE(crypt.rsaDecrypt(block.data(), 0));

    // The private key alone is not a usable key, not even once the public key follows.
    EXPECT_FALSE(crypt.rsaSetPrivateKey(p, q, d));
    ASSERT_TRUE(crypt.rsaSetPublicKey(n, e));
    // The refused private parts were not kept for later: they have to be set again after the
    // public key.
    EXPECT_FALSE(crypt.rsaDecrypt(block.data(), block.size()));
    EXPECT_EQ(block, std::vector<uint8_t>(128, 0x01));
}

TEST_F(CryptRsa, TextsThatAreNotNumbersKeepThatPartOfTheKey)
{
    Crypt crypt;
    EXPECT_FALSE(crypt.rsaSetPublicKey("modulus", e));
    EXPECT_FALSE(crypt.rsaSetPublicKey(n, ""));
    EXPECT_EQ(crypt.rsaGetSize(), 0);

    ASSERT_TRUE(crypt.rsaSetPublicKey(n, e));
    // Neither text is a number, so both parts stay as they were. The call still succeeds because
    // the key is already complete, unlike the two calls on the empty object above.
    EXPECT_TRUE(crypt.rsaSetPublicKey("", "x"));
    EXPECT_EQ(crypt.rsaGetSize(), 128);
    const std::vector<uint8_t> plain = randomBlockBelowModulus();
    std::vector<uint8_t> block = plain;
    ASSERT_TRUE(crypt.rsaEncrypt(block.data(), block.size()));
    EXPECT_EQ(block, modExp(plain, e));

    ASSERT_TRUE(crypt.rsaSetPrivateKey(p, q, d));
    // The same rule for the private part: the old values remain, and the block encrypted above can
    // still be decrypted.
    EXPECT_TRUE(crypt.rsaSetPrivateKey("", "", "private"));
    ASSERT_TRUE(crypt.rsaDecrypt(block.data(), block.size()));
    EXPECT_EQ(block, plain);
}
