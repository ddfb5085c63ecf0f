/*
 * Covers reading, printing, hashing and creating UUIDs. Text goes through fromString and back
 * through toString, which always has to give the lower-case form with hyphens. Name-based ids are
 * compared with known results, and random ones with a replay of the thread's engine, so that test
 * depends on no other draw coming in between.
 */
#include "stdext/uuid.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include <gtest/gtest.h>

#include "stdext/random.h"

using stdext::uuid;

namespace {

const uuid DnsNamespace = *uuid::fromString("6ba7b810-9dad-11d1-80b4-00c04fd430c8");

} // namespace

TEST(Uuid, NilUuidIsAllZero)
{
    const uuid nil;
    EXPECT_TRUE(nil.isNil());
    EXPECT_EQ(nil.toString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(nil.hash(), 0u);
    EXPECT_FALSE(uuid::fromString("00000000-0000-0000-0000-000000000001")->isNil());
}

TEST(Uuid, ReaderAcceptsTheTextForms)
{
    const std::string canonical = "0123abcd-4567-89ef-0a1b-2c3d4e5f6789";
    // Hyphens are ignored wherever they stand, even doubled at the end, and digits may have either
    // case. Braces are optional but have to come as a pair.
    const char* accepted[] = {
        "0123abcd-4567-89ef-0a1b-2c3d4e5f6789",
        "{0123abcd-4567-89ef-0a1b-2c3d4e5f6789}",
        "0123abcd456789ef0a1b2c3d4e5f6789",
        "0123ABCD-4567-89EF-0A1B-2C3D4E5F6789",
        "{0123ABCD456789ef0A1B2c3d4e5f6789}",
        "-0123-abcd-4567-89ef-0a1b-2c3d4e5f6789--",
    };
    for (const char* text : accepted) {
        const auto id = uuid::fromString(text);
        ASSERT_TRUE(id.has_value()) << text;
        EXPECT_EQ(id->toString(), canonical) << text;
    }
    // Bytes are stored in the order of the text: the first two digits, 01, are byte 0 and the last
    // two, 89, are byte 15.
    EXPECT_EQ(uuid::fromString(canonical)->bytes()[0], 0x01);
    EXPECT_EQ(uuid::fromString(canonical)->bytes()[15], 0x89);
}

TEST(Uuid, ReaderRefusesOtherTexts)
{
    const char* refused[] = {
        "",
        "{}",
        "0123abcd-4567-89ef-0a1b-2c3d4e5f678",     // 31 digits
        "0123abcd-4567-89ef-0a1b-2c3d4e5f67890",   // 33 digits
        "0123abcd-4567-89ef-0a1b-2c3d4e5f678g",    // not hexadecimal
        "0123abcd 4567-89ef-0a1b-2c3d4e5f6789",    // blank
        "{0123abcd-4567-89ef-0a1b-2c3d4e5f6789",   // unmatched brace
        "0123abcd-4567-89ef-0a1b-2c3d4e5f6789}",
        "{{0123abcd-4567-89ef-0a1b-2c3d4e5f6789}}",
        " 0123abcd-4567-89ef-0a1b-2c3d4e5f6789",
    };
    for (const char* text : refused)
        EXPECT_FALSE(uuid::fromString(text).has_value()) << text;
}

TEST(Uuid, HashXorsTheTwoBigEndianHalves)
{
    const auto id = uuid::fromString("01020304-0506-0708-1112-131415161718");
    // With these halves the result is 0x1010101010101010.
    EXPECT_EQ(id->hash(), 0x0102030405060708ull ^ 0x1112131415161718ull);
    EXPECT_EQ(std::hash<uuid>()(*id), static_cast<size_t>(id->hash()));

    // The repeated id collapses into one entry, which leaves it and the nil UUID.
    std::unordered_set<uuid> set{*id, *id, uuid()};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Uuid, NameBasedMatchesPublishedVectors)
{
    const struct
    {
        const char* nameSpace;
        const char* name;
        const char* expected;
    } cases[] = {
        {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org", "886313e1-3b8a-5372-9b90-0c9aee199e5d"},
        {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "www.example.com", "2ed6657d-e927-568b-95e1-2665a8aea6a2"},
        {"6ba7b811-9dad-11d1-80b4-00c04fd430c8", "http://www.example.com/", "fcde3c85-2270-590f-9e7c-ee003d65e0e2"},
        {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "", "4ebd0208-8328-5d69-8c44-ec50939c0967"},
    };
    for (const auto& c : cases) {
        const auto id = uuid::nameBased(*uuid::fromString(c.nameSpace), c.name);
        EXPECT_EQ(id.toString(), c.expected) << c.name;
        // Index 14 is the version digit: eight digits, a hyphen, four digits and another hyphen
        // come before it.
        EXPECT_EQ(id.toString()[14], '5');
    }
}

TEST(Uuid, NameBasedDependsOnNamespaceAndName)
{
    const uuid a = uuid::nameBased(DnsNamespace, "korvalin");
    EXPECT_EQ(a, uuid::nameBased(DnsNamespace, "korvalin"));
    EXPECT_NE(a, uuid::nameBased(uuid(), "korvalin"));
    EXPECT_NE(a, uuid::nameBased(DnsNamespace, "korvalim"));
    // The name is raw bytes, zeros included.
    EXPECT_NE(uuid::nameBased(DnsNamespace, std::string_view("a\0", 2)), uuid::nameBased(DnsNamespace, "a"));
}

TEST(Uuid, RandomTakesFourLittleEndianWordsFromTheThreadEngine)
{
    // The engine is copied before random() draws from it, so the copy yields the same four words.
    // Copied afterwards, it would be four draws ahead.
    std::mt19937 replay = stdext::randomEngine();
    const uuid id = uuid::random();

    uuid::bytes_type expected{};
    for (int word = 0; word < 4; ++word) {
        // The lowest byte comes first: a word of 0x04030201 fills four places with 01 02 03 04.
        const uint32_t value = replay();
        for (int i = 0; i < 4; ++i)
            expected[word * 4 + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    // The version replaces the high four bits of byte 6, so 0xAB becomes 0x4B. The variant
    // replaces the top two bits of byte 8, so 0xFF becomes 0xBF.
    expected[6] = static_cast<uint8_t>((expected[6] & 0x0F) | 0x40);
    expected[8] = static_cast<uint8_t>((expected[8] & 0x3F) | 0x80);
    EXPECT_EQ(id.bytes(), expected);
}

TEST(Uuid, RandomTextsCarryVersionAndVariant)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string text = uuid::random().toString();
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4') << text;
        // This digit is the upper half of byte 8. Its top bits are fixed to 10, which leaves 8, 9,
        // a and b.
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(uuid::fromString(text)->toString(), text);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}
