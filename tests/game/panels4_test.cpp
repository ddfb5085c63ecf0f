// The chat channel, modal dialog, editor, outfit window and GM actions
// messages as the events they raise, through the panel harness.
#include <fmt/format.h>

#include "features/gamefeatures.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "game/game.h"
#include "world/attachedeffect.h"
#include "world/creature.h"
#include "world/localplayer.h"
#include "panelharness.h"

namespace {

using namespace panelhex;

// Feature numbers for the cases' feature lists, used next to the constants of GameFeatures.
// Several of them add or widen fields on the wire, so the hex of a case has to match the features
// it lists.
constexpr int FeatureChannelPlayerList = 11;
constexpr int FeatureFormatNames = 22;
constexpr int FeatureLooktypeU16 = 42;
constexpr int FeatureNewOutfitProtocol = 49;
constexpr int FeatureWriterAndDate = 51;
constexpr int FeatureEditTextItem = 101;

// The expected text of a message that stops in the middle. It stands where other cases have their
// event, so such a case also shows that the fields read before the cut raised no event.
const std::string Cut = "no closing hint\nparse error: InputMessage eof reached";

class WindowMessages : public PanelHarness
{
};

// Names are formatted only for a private channel opened by the other side: with feature 22 on, the
// own private channel and the channel event still pass "bob's" and "bob smith" unchanged.
TEST_F(WindowMessages, Channels)
{
    // Channel id 3 and its name, without the name lists. Cases with feature 11 append two lists,
    // each led by a u16 count, and expect the same event as without them.
    const std::string openChannel = "ac" + u16(3) + str("Help");
    // Each row holds a case name, the version, the features to enable, the message as hex and the
    // expected Lua event. In the last row the second name announces five characters ("0500") and
    // brings none, so the read runs past the end.
    check({
        {"a list of two", 1098, {}, "ab 02" + u16(1) + str("World") + u16(5) + str("Trade"),
         "onChannelList({{1, \"World\"}, {5, \"Trade\"}})"},
        {"an open channel", 1098, {}, openChannel, "onOpenChannel(3, \"Help\")"},
        {"two empty name lists with their feature", 1098, {FeatureChannelPlayerList}, openChannel + u16(0) + u16(0),
         "onOpenChannel(3, \"Help\")"},
        {"names in the lists never reach Lua", 1098, {FeatureChannelPlayerList, FeatureFormatNames},
         openChannel + u16(1) + str("bob") + u16(2) + str("al") + str("cy"), "onOpenChannel(3, \"Help\")"},
        {"a private channel's name formatted", 1098, {FeatureFormatNames}, "ad" + str("bob smith"),
         "onOpenPrivateChannel(\"Bob Smith\")"},
        {"a private channel's name as it is", 1098, {}, "ad" + str("bob smith"), "onOpenPrivateChannel(\"bob smith\")"},
        {"an own private channel", 1098, {FeatureFormatNames}, "b2" + u16(9) + str("bob's"),
         "onOpenOwnPrivateChannel(9, \"bob's\")"},
        {"a closed channel", 1098, {}, "b3" + u16(9), "onCloseChannel(9)"},
        {"a channel event's name unformatted", 1098, {FeatureFormatNames}, "f3" + u16(9) + str("bob smith") + "02",
         "onChannelEvent(9, \"bob smith\", 2)"},
        {"a list cut in its second channel", 1098, {}, "ab 02" + u16(1) + str("World") + u16(5) + "0500", Cut},
    });
}

TEST_F(WindowMessages, ModalDialogsAndEditors)
{
    // Dialog 7 with two buttons, Ok as 1 and No as 2, one choice "c" as 5, and then two button
    // ids. The last byte, which becomes the event's boolean, is left to each case. The closing "01
    // 02" is five characters of hex text, which is why the cut case removes five to lose exactly
    // these two bytes.
    const std::string dialog = "fa" + u32(7) + str("T") + str("M") + "02" + str("Ok") + "01" + str("No") + "02" + "01" +
                               str("c") + "05" + "01 02";
    // The button list is the same on both sides of version 970; only the two ids after it change
    // places, from 1, 2 to 2, 1.
    const std::string lists = "{{1, \"Ok\"}, {2, \"No\"}}";
    // What follows the item in an edit text message: the number 50 and two strings. A third string
    // exists only with feature 51, and the event gets "" without it.
    const std::string text = u16(50) + str("txt") + str("w");
    // Before 1010 the edited item is a bare u16 id; from 1010, or with feature 101, it is read as
    // a full item. That is why the stackable item carries the count byte 05, which would otherwise
    // be taken as the start of the number 50.
    check({
        {"the buttons swapped after 970", 971, {}, dialog + "01",
         "onModalDialog(7, \"T\", \"M\", " + lists + ", 2, 1, {{5, \"c\"}}, true)"},
        {"the buttons in order at 970", 970, {}, dialog + "00",
         "onModalDialog(7, \"T\", \"M\", " + lists + ", 1, 2, {{5, \"c\"}}, false)"},
        {"a dialog cut before its buttons' bytes", 971, {}, dialog.substr(0, dialog.size() - 5), Cut},
        {"an item id before 1010", 1009, {}, "96" + u32(1) + u16(panelitems::Plain) + text,
         "onEditText(1, 100, 50, \"txt\", \"w\", \"\")"},
        {"an item from 1010", 1010, {}, "96" + u32(1) + u16(panelitems::Stackable) + "05" + text,
         "onEditText(1, 101, 50, \"txt\", \"w\", \"\")"},
        // The feature also gives items their shader text.
        {"an item with its feature before 1010", 1009, {FeatureEditTextItem},
         "96" + u32(1) + u16(panelitems::Plain) + str("") + text,
         "onEditText(1, 100, 50, \"txt\", \"w\", \"\")"},
        {"a byte more above 1280 and the third text", 1281, {FeatureWriterAndDate},
         "96" + u32(1) + u16(panelitems::Plain) + text + "00" + str("today"),
         "onEditText(1, 100, 50, \"txt\", \"w\", \"today\")"},
        {"the list editor passes the u32 first", 1098, {}, "97 03" + u32(8) + str("list"), "onEditList(8, 3, \"list\")"},
    });
}

// The current outfit: look type 1 with its colours (a u8 look type
// without feature 42).
std::string currentOutfit(bool wide)
{
    // The width has to agree with feature 42 in the case. Read as a byte, the wide form 01 00
    // would leave its 00 to be taken as the first colour, and each later field would shift by one.
    return (wide ? u16(1) : u8(1)) + "01 02 03 04";
}

// The event passes the player's preview, the outfits, the mount preview or nil, the mounts, and
// five more lists. Old versions send a first and a last look type, from which the outfit list is
// filled with empty names.
TEST_F(WindowMessages, OutfitWindowsByVersionAndFeature)
{
    // The expected list for the range 0 to 65535, too long to write by hand: 65536 entries such as
    // {1, "", 0, 0}, with a separator before each but the first.
    std::string everyLook;
    // The counter is wider than 16 bits on purpose: a uint16_t would wrap from 65535 to 0 and the
    // loop would not end. The ranges ending at 255 and 65535 test the parser at the same edge.
    for (int lookType = 0; lookType <= 65535; ++lookType)
        everyLook += fmt::format("{}{{{}, \"\", 0, 0}}", lookType ? ", " : "", lookType);
    // The familiars and the four extra lists, empty, with the bracket that closes the call.
    const std::string empties = "{}, {}, {}, {}, {})";
    // The filler bytes differ from one another, so a field read too short or too long shows up in
    // the result. At 1281 an entry has a mode byte after its other fields, and mode 1 brings a
    // u32: Hunter's 00 01 and 9 give {129, "Hunter", 0, 1}, with the 9 read but not passed on.
    check({
        {"a range of three", 1098, {FeatureLooktypeU16}, "c8" + currentOutfit(true) + u16(128) + u16(130),
         "onOpenOutfitWindow(userdata, {{128, \"\", 0, 0}, {129, \"\", 0, 0}, {130, \"\", 0, 0}}, nil, {}, " + empties},
        {"a range backwards, in bytes", 1098, {}, "c8" + currentOutfit(false) + "05 03",
         "onOpenOutfitWindow(userdata, {}, nil, {}, " + empties},
        {"the last byte of the range ends it", 1098, {}, "c8" + currentOutfit(false) + "fe ff",
         "onOpenOutfitWindow(userdata, {{254, \"\", 0, 0}, {255, \"\", 0, 0}}, nil, {}, " + empties},
        {"every look type", 1098, {FeatureLooktypeU16}, "c8" + currentOutfit(true) + u16(0) + u16(65535),
         "onOpenOutfitWindow(userdata, {" + everyLook + "}, nil, {}, " + empties},
        {"byte counts and no modes up to 1280", 1098, {FeatureLooktypeU16, FeatureNewOutfitProtocol, GameFeatures::FeaturePlayerMounts},
         "c8" + currentOutfit(true) + u16(0) + "01" + u16(128) + str("C") + "00" + "01" + u16(368) + str("H"),
         "onOpenOutfitWindow(userdata, {{128, \"C\", 0, 0}}, userdata, {{368, \"H\", 0}}, " + empties},
        {"no mount: four bytes, then the u16; wide counts and modes", 1281,
         {FeatureLooktypeU16, FeatureNewOutfitProtocol, GameFeatures::FeaturePlayerMounts},
         "c8" + currentOutfit(true) + u16(0) + "01 02 03 04" + u16(0) + u16(2) + u16(128) + str("Citizen") + "03 00" +
             u16(129) + str("Hunter") + "00 01" + u32(9) + u16(1) + u16(368) + str("Horse") + "00" + "01 02 03",
         "onOpenOutfitWindow(userdata, {{128, \"Citizen\", 3, 0}, {129, \"Hunter\", 0, 1}}, userdata, "
         "{{368, \"Horse\", 0}}, " + empties},
        {"a mount: its colours instead of the four bytes", 1281,
         {FeatureLooktypeU16, FeatureNewOutfitProtocol, GameFeatures::FeaturePlayerMounts},
         "c8" + currentOutfit(true) + u16(368) + "05 06 07 08" + u16(0) + u16(0) + u16(0) + "01 02 03",
         "onOpenOutfitWindow(userdata, {}, userdata, {}, " + empties},
        {"familiars and the four extra lists", 1281,
         {FeatureLooktypeU16, FeatureNewOutfitProtocol, GameFeatures::FeaturePlayerMounts, GameFeatures::FeatureFamiliars, GameFeatures::FeatureWingsAurasEffectsShader},
         "c8" + currentOutfit(true) + u16(0) + u16(0) + u16(0) + u16(0) + str("") + "01 02 03 04" + u16(0) + u16(0) +
             u16(0) + u16(2) + u16(7) + str("cat") + "01" + u32(5) + u16(8) + str("dog") + "00" + "01 02 03" + "01" +
             u16(1) + str("w") + "01" + u16(2) + str("a") + "00" + "01" + u16(4) + str("s"),
         "onOpenOutfitWindow(userdata, {}, userdata, {}, {{7, \"cat\"}, {8, \"dog\"}}, {{1, \"w\"}}, {{2, \"a\"}}, {}, "
         "{{4, \"s\"}})"},
        {"a window cut in its mounts", 1281, {FeatureLooktypeU16, FeatureNewOutfitProtocol, GameFeatures::FeaturePlayerMounts},
         "c8" + currentOutfit(true) + u16(0) + "01 02 03 04" + u16(0) + u16(0) + u16(3) + u16(368), Cut},
    });
}

TEST_F(WindowMessages, ThePreviewFacesSouthInTheCurrentOutfitWithThePlayersEffects)
{
    // Set-up handed to the harness, which would print both previews as plain "userdata"; describe
    // turns them into text that can be compared.
    const auto probe = [this] {
        g_lua.registerClass<AttachedEffect>();
        g_lua.bindGlobalFunction("attachToPlayer", [] {
            g_game.getLocalPlayer()->attachEffect(AttachedEffect::create(panelitems::Effect, ThingCategoryEffect));
        });
        g_lua.bindGlobalFunction("describe", [](const CreaturePtr& creature) {
            return fmt::format("south {} look {} effects {}", creature->getDirection() == Kvn::South,
                               creature->getOutfit().getLookType(), creature->getAttachedEffects().size());
        });
        // The effect is attached at game start, so the player already wears it when the outfit
        // window message is parsed and the preview is made.
        run("g_game.onGameStart = function() attachToPlayer() end\n"
            "g_game.onOpenOutfitWindow = function(creature, outfits, mount) panelEvents[#panelEvents + 1] = "
            "describe(creature) .. ', mount ' .. (mount and describe(mount) or 'nil') end");
    };
    EXPECT_EQ(eventsOf(1098, {FeatureLooktypeU16}, "c8" + currentOutfit(true) + u16(1) + u16(1), probe),
              "south true look 1 effects 1, mount nil");
    // With mounts on, a mount look type comes before the range and a mount count after it. The
    // mount preview faces south too but has no effects: those of the player go to the first
    // preview only.
    EXPECT_EQ(eventsOf(1098, {FeatureLooktypeU16, GameFeatures::FeaturePlayerMounts},
                       "c8" + currentOutfit(true) + u16(1) + u16(1) + u16(1) + "00", probe),
              "south true look 1 effects 1, mount south true look 1 effects 0");
}

// The number of action bytes is not on the wire but follows from the version: 32 at 839, 23 at 845
// and 20 at 850.
TEST_F(WindowMessages, GMActionsAreStoredByVersion)
{
    // The event's list and what the game then returns.
    const auto probe = [this] {
        g_lua.bindGlobalFunction("storedGMActions", [] { return g_game.getGMActions(); });
        // The stored list is fetched inside the handler, so the test also fails if the game stores
        // the actions only after raising the event.
        run("g_game.onGMActions = function(list) panelEvents[#panelEvents + 1] = "
            "'onGMActions(' .. panelLiteral(list) .. ') stored ' .. panelLiteral(storedGMActions()) end");
    };
    // Builds the message and its expected Lua list together, alternating 0 and 1: three actions
    // give the bytes 00 01 00 and the text {0, 1, 0}.
    const auto actions = [](int count) {
        std::string hex = "0b";
        std::string list;
        for (int i = 0; i < count; ++i) {
            hex += u8(i % 2);
            list += (i ? ", " : "") + std::to_string(i % 2);
        }
        return std::pair(hex, "{" + list + "}");
    };
    for (const auto& [version, count] : {std::pair(839, 32), std::pair(845, 23), std::pair(850, 20)}) {
        SCOPED_TRACE(version);
        const auto [hex, list] = actions(count);
        EXPECT_EQ(eventsOf(static_cast<uint16_t>(version), {}, hex, probe), "onGMActions(" + list + ") stored " + list);
    }
    // At 1200 the same opcode is sent with a string instead of action bytes, and no event is
    // raised.
    EXPECT_EQ(eventsOf(1200, {}, "0b" + str("gm"), probe), "");
}

}
