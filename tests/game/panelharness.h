#pragma once

// The panel harness: one message of the server → the g_game events it
// raises, written as canonical Lua literals.
//
// How to write a case: a PanelCase names the client (and protocol)
// version, the features enabled once the game has started, the message in
// hex, opcode first ("d9 0500"), and the events expected, one a line:
// `name(arg, arg)`. An argument is a Lua literal: a string quoted
// ("abc"), a whole number in full (2^33 + 7 as 8589934599), other numbers
// with up to 14 significant digits, a table with its keys sorted ({1, 2}
// when its keys are 1 to n, else {[5] = 1, key = "x"}: a key the table does
// not have is not written, so {} and {a = 0} differ), an item as
// Item(id, count), any other userdata as userdata. Put related cases into
// one table and run them with check().
//
// The loopback server sends the message and then DC 2A in the same frame,
// then DC 2B in a frame of its own. The closing onTutorialHint(42) shows
// that the handler read its layout exactly, and the harness drops it:
// when it is missing the result gets the line "no closing hint". The
// hint 43 shows that the next message was parsed: when it is missing the
// result gets "next message lost". A message that fails to parse gets the
// line "parse error: <text>" from its entry in "packet.log".
//
// Items come from a catalogue of our own: Plain and Classified (tier 2
// class, so a tier byte follows it) are single items, Stackable carries a
// count; creature look 1 is the only outfit, effect 1 the only effect.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/tempdir.h"
#include "outgoingtest.h"

namespace panelitems {
constexpr uint16_t Plain = 100;
constexpr uint16_t Stackable = 101;
constexpr uint16_t Classified = 102;
// One past the last item id of the catalogue.
constexpr uint16_t Unknown = 103;
constexpr uint16_t Look = 1;
constexpr uint16_t Effect = 1;
} // namespace panelitems

// Hex of wire values, to build messages.
namespace panelhex {
std::string u8(uint32_t value);
std::string u16(uint32_t value);
std::string u32(uint32_t value);
std::string u64(uint64_t value);
std::string str(const std::string& text);
// A decimal number: the count of decimals, then the value + 0x7FFFFFFF.
std::string number(uint8_t decimals, int64_t value);
// The literal of a table of these keys and value literals, sorted as the
// harness sorts them.
std::string record(const std::map<std::string, std::string>& fields);
} // namespace panelhex

struct PanelCase
{
    std::string name;
    uint16_t version{0};
    std::vector<int> features;
    std::string message;
    std::string events;
};

class PanelHarness : public OutgoingTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The events of one message, a line each, as the case's `events`.
    // `setup` runs in the fresh Lua state before the session: functions it
    // sets on g_game replace the recording of those events, and the
    // recorder's `panelLiteral(v)` writes a value as the harness does.
    std::string eventsOf(uint16_t version, const std::vector<int>& features, const std::string& message,
                         const std::function<void()>& setup = {});
    void check(const PanelCase& panelCase);
    void check(const std::vector<PanelCase>& cases);

    TempDir m_dir;
};
