/*
 * Checks the translation between client message modes and wire values in both directions. Both
 * translate functions read one current table, replaced by buildMessageModeTable() or by a new
 * protocol version in g_gameFeatures, so a table must be in place before each lookup.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "features/gamefeatures.h"
#include "features/messagemodes.h"

using namespace messagemodes;

namespace {

// One row form serves both directions: {1100, 51, 10} expects mode 51 to be sent as 10, and a
// received 10 to give mode 51.
struct ModeCase
{
    uint16_t protocolVersion;
    uint8_t mode;
    uint8_t value; // 255: not sent
};

// Client mode -> wire value, by protocol version.
const ModeCase ToServerCases[] = {
    {1100, 51, 10}, {1100, 9, 9}, {1100, 10, 11}, {1100, 50, 20}, {1100, 42, 44}, {1100, 56, 52}, {1100, 57, 255},
    {1100, 43, 255}, {1050, 38, 49}, {1050, 39, 40}, {1050, 37, 38}, {1038, 10, 10}, {1038, 11, 12}, {1038, 42, 43},
    {950, 42, 42}, {950, 43, 255}, {880, 11, 4}, {880, 45, 22}, {850, 51, 5}, {850, 46, 27}, {800, 5, 4},
    {800, 45, 25}, {739, 0, 255},
};

TEST(MessageModesTest, ModesTranslateByProtocolVersion)
{
    for (const ModeCase& c : ToServerCases) {
        buildMessageModeTable(c.protocolVersion);
        // The cast makes the mode print as a number, since a uint8_t is streamed as a character.
        EXPECT_EQ(translateMessageModeToServer(c.mode), c.value) << c.protocolVersion << " mode " << int(c.mode);
    }
}

// Wire value -> client mode.
const ModeCase FromServerCases[] = {
    {1100, 51, 10}, {1100, 255, 45}, {1100, 255, 46}, {1038, 255, 11}, {1038, 11, 12},
    // 14 and 15 share 14: the lower comes back; 16 and 17 are no mode's.
    {850, 14, 14}, {850, 255, 16}, {850, 255, 17}, {850, 255, 255}, {739, 255, 0},
};

TEST(MessageModesTest, ReceivedValuesTranslateBackToTheFirstMode)
{
    for (const ModeCase& c : FromServerCases) {
        buildMessageModeTable(c.protocolVersion);
        // 255 also means that no mode matches, so a received 255 must not find a mode that merely
        // is not sent.
        EXPECT_EQ(translateMessageModeFromServer(c.value), c.mode) << c.protocolVersion << " value " << int(c.value);
    }
}

TEST(MessageModesTest, ANewProtocolVersionRebuildsTheTable)
{
    g_gameFeatures.setProtocolVersion(1100);
    EXPECT_EQ(translateMessageModeToServer(51), 10);
    g_gameFeatures.setProtocolVersion(1038);
    EXPECT_EQ(translateMessageModeToServer(51), 255);
    EXPECT_EQ(translateMessageModeToServer(11), 12);
    g_gameFeatures.setProtocolVersion(0);
    EXPECT_EQ(translateMessageModeToServer(0), 255);
}

} // namespace
