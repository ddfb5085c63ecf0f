/*
 * Feeds one server message to a played session and returns the Lua events it raised as lines of
 * text, followed by lines for whatever went wrong. SetUp prepares a small item catalogue, a packet
 * log in the test folder and the Lua recorder; eventsOf then sends the message through play() as a
 * closing frame and reads back what was recorded. Two tutorial hints sent behind the message show
 * whether it was read to its exact end and whether the following frame still parsed. The panelhex
 * functions build message bytes and expected literals for the cases.
 */
#include "panelharness.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "common/files.h"
#include "game/packetlog.h"
#include "game/game.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "resources/resourcemanager.h"
#include "things/appearances.pb.h"
#include "things/thingtypemanager.h"
#include "world/item.h"

namespace {

namespace appearances = korvalin::protobuf::appearances;

// Records every g_game event that has no function of its own, once
// `panelRecording` is set, as a line of canonical literals.
const char* PanelRecorder = R"(
    local function sortedKeys(t)
        local keys = {}
        for k in pairs(t) do keys[#keys + 1] = k end
        table.sort(keys, function(a, b)
            if type(a) == type(b) then return a < b end
            return type(a) == 'number'
        end)
        return keys
    end
    local literal
    literal = function(v)
        local kind = type(v)
        if kind == 'string' then return string.format('%q', v) end
        if kind == 'number' then
            if v == math.floor(v) and math.abs(v) < 2^63 then return string.format('%.0f', v) end
            return string.format('%.14g', v)
        end
        if kind == 'userdata' then
            local ok, id = pcall(function() return v:getId() end)
            if ok then return 'Item(' .. id .. ', ' .. v:getCount() .. ')' end
            return 'userdata'
        end
        if kind ~= 'table' then return tostring(v) end
        local keys = sortedKeys(v)
        local parts = {}
        local sequence = true
        for i, k in ipairs(keys) do sequence = sequence and k == i end
        for _, k in ipairs(keys) do
            local value = literal(v[k])
            if sequence then
                parts[#parts + 1] = value
            elseif type(k) == 'string' and k:match('^[%a_][%w_]*$') then
                parts[#parts + 1] = k .. ' = ' .. value
            else
                parts[#parts + 1] = '[' .. literal(k) .. '] = ' .. value
            end
        end
        return '{' .. table.concat(parts, ', ') .. '}'
    end
    panelLiteral = literal
    panelEvents = {}
    panelRecording = false
    setmetatable(g_game, { __index = function(_, name)
        if not panelRecording or type(name) ~= 'string' or name:sub(1, 2) ~= 'on' then return nil end
        return function(...)
            local args = {}
            for i = 1, select('#', ...) do args[i] = literal((select(i, ...))) end
            panelEvents[#panelEvents + 1] = name .. '(' .. table.concat(args, ', ') .. ')'
        end
    end })
)";

// Must run before loadAppearances, which finds these files through the search path. The JSON names
// appearances.pb, and that holds the serialized objects, outfit and effect.
void writeCatalogue(const std::filesystem::path& folder)
{
    appearances::Appearances catalogue;
    for (const uint16_t id : {panelitems::Plain, panelitems::Stackable, panelitems::Classified}) {
        appearances::Appearance* item = catalogue.add_object();
        item->set_id(id);
        // Plain gets no flags, so the three ids cover an ordinary, a cumulative and a classified
        // item.
        if (id == panelitems::Stackable)
            item->mutable_flags()->set_cumulative(true);
        if (id == panelitems::Classified)
            item->mutable_flags()->mutable_upgradeclassification()->set_upgrade_classification(2);
    }
    catalogue.add_outfit()->set_id(panelitems::Look);
    catalogue.add_effect()->set_id(panelitems::Effect);
    ::writeFile((folder / "catalog-content.json").string(), R"([{"type": "appearances", "file": "appearances.pb"}])");
    ::writeFile((folder / "appearances.pb").string(), catalogue.SerializeAsString());
    ::writeFile((folder / "assets.json.sha256").string(), "panel-items");
}

// The "error: ..." texts of the entries in "packet.log".
std::vector<std::string> parseErrors(const std::filesystem::path& file)
{
    std::vector<std::string> errors;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // Matching at position 0 alone makes this a starts-with test. A log that doesn't exist
        // yields no lines and so no errors.
        if (line.rfind("[EXCEPTION]", 0) != 0)
            continue;
        // The 9 skipped characters are the length of ", error: "; an entry without that marker is
        // kept whole rather than dropped.
        const size_t at = line.find(", error: ");
        errors.push_back(at == std::string::npos ? line : line.substr(at + 9));
    }
    return errors;
}

}

void PanelHarness::SetUp()
{
    GameSessionTest::SetUp();
    g_resources.init("panel_tests");
    ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
    writeCatalogue(m_dir.path());
    g_things.init();
    ASSERT_TRUE(g_things.loadAppearances("/"));
    // Points the log into the test folder, where eventsOf looks for parse errors.
    packetlog::setPath((m_dir.path() / "packet.log").string());
    // The recorder calls getId and getCount on userdata; without these bindings an item would be
    // written as "userdata" instead of "Item(id, count)".
    g_lua.registerClass<Item, Thing>();
    g_lua.bindClassFunctions<Item>({
        {"getId", &Item::getId},
        {"getCount", &Item::getCount},
    });
    // Needs the g_game table to exist, since the script hangs its fallback on that table's
    // metatable. Running it again also starts with an empty event list.
    run(PanelRecorder);
}

void PanelHarness::TearDown()
{
    GameSessionTest::TearDown();
    packetlog::setPath("packet.log");
    // Things go before resources, the reverse of the order in SetUp.
    g_things.terminate();
    g_resources.terminate();
}

std::string PanelHarness::eventsOf(uint16_t version, const std::vector<int>& features, const std::string& message,
                                   const std::function<void()>& setup)
{
    // A new session starts from a fresh state.
    if (!m_sent.empty()) {
        TearDown();
        SetUp();
    }
    if (setup)
        setup();
    // The hint 2a (42) shares the message's frame: if the parser reads too few or too many bytes,
    // it isn't recognised. The hint 2b (43) has a frame of its own and tests that the session
    // carries on.
    m_closingFrames = {message + " dc 2a", "dc 2b"};
    // The step does nothing, but the ping answer behind it makes the server send the closing
    // frames. Features and recording are switched on in the setup callback, after the game start,
    // so the login runs without these features and its events stay out of the result.
    play(version, {}, {{"the message arrives", [] {}, ""}}, {}, [&] {
        for (const int feature : features)
            g_game.enableFeature(feature);
        run("panelRecording = true");
    });
    run("panelRecording = false");

    std::vector<std::string> lines;
    g_lua.evaluateExpression("table.concat(panelEvents, '\\n')");
    std::istringstream recorded(g_lua.popValue<std::string>());
    for (std::string line; std::getline(recorded, line);)
        lines.push_back(line);
    // Removes the line only from the end, so a hint followed by another event counts as absent.
    const auto dropLast = [&](const std::string& line) {
        const bool there = !lines.empty() && lines.back() == line;
        if (there)
            lines.pop_back();
        return there;
    };
    // Hint 43 arrives last and has to be taken off first to expose 42. For a message read
    // completely, "onA(1)", hint 42 and hint 43 leave just "onA(1)".
    const bool nextParsed = dropLast("onTutorialHint(43)");
    if (!dropLast("onTutorialHint(42)"))
        lines.push_back("no closing hint");
    const std::filesystem::path log = m_dir.path() / "packet.log";
    for (const std::string& error : parseErrors(log))
        lines.push_back("parse error: " + error);
    // Removed so that a later call doesn't report the same errors again.
    std::filesystem::remove(log);
    if (!nextParsed)
        lines.push_back("next message lost");

    std::string result;
    for (const std::string& line : lines)
        result += (result.empty() ? "" : "\n") + line;
    return result;
}

void PanelHarness::check(const PanelCase& panelCase)
{
    // Names the case in failures raised inside play(), which doesn't know it.
    SCOPED_TRACE(panelCase.name);
    EXPECT_EQ(eventsOf(panelCase.version, panelCase.features, panelCase.message), panelCase.events) << panelCase.name;
}

void PanelHarness::check(const std::vector<PanelCase>& cases)
{
    for (const PanelCase& panelCase : cases)
        check(panelCase);
}

// Keeps the low byte, so 0x1ff gives "ff".
std::string panelhex::u8(uint32_t value) { return fmt::format("{:02x}", value & 0xff); }

// Low byte first: 0x1234 gives "3412".
std::string panelhex::u16(uint32_t value) { return fmt::format("{:02x}{:02x}", value & 0xff, (value >> 8) & 0xff); }

// Low half first, so 0x12345678 gives "78563412"; u64 extends the same order to eight bytes.
std::string panelhex::u32(uint32_t value) { return u16(value & 0xffff) + u16(value >> 16); }

std::string panelhex::u64(uint64_t value)
{
    return u32(static_cast<uint32_t>(value)) + u32(static_cast<uint32_t>(value >> 32));
}

// The two-byte prefix counts bytes, not characters: "ab" gives "02006162". Texts must stay within
// 65535 bytes, as u16 cuts off higher bits of the length.
std::string panelhex::str(const std::string& text)
{
    std::string hex = u16(static_cast<uint32_t>(text.size()));
    // Unsigned, so that bytes from 0x80 up don't turn negative and format with a minus sign.
    for (const unsigned char c : text)
        hex += fmt::format("{:02x}", c);
    return hex;
}

std::string panelhex::number(uint8_t decimals, int64_t value)
{
    // The offset maps signed values onto 32 unsigned bits: 5 with 2 decimals becomes 0x80000004
    // and gives "0204000080". The sum is formed in 64 bits, and values from -0x7FFFFFFF to
    // 0x80000000 fit.
    return fmt::format("{:02x}", decimals) + u32(static_cast<uint32_t>(value + 0x7FFFFFFF));
}

// Writes a table as the recorder does, with the map supplying the sorted keys: b = 2 and a = 1
// give "{a = 1, b = 2}". Values must already be literals, strings with their quotes, and keys
// plain identifiers, because the recorder puts others in brackets.
std::string panelhex::record(const std::map<std::string, std::string>& fields)
{
    std::string literal;
    for (const auto& [key, value] : fields)
        literal += (literal.empty() ? "" : ", ") + key + " = " + value;
    return "{" + literal + "}";
}
