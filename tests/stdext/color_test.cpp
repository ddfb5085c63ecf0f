/*
 * Exercises colours as packed numbers, palette entries, written text and parsed text. Most checks
 * go through bytes(), which unpacks rgba() into readable channels, while read() also records where
 * the stream stopped and whether it failed. Text that is no colour is handed back quietly, whereas
 * malformed numbers inside a recognised form throw, and cast lets those exceptions through.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "stdext/cast.h"
#include "stdext/color.h"
#include "stdext/exception.h"

namespace {

// r, g, b, a bytes as "r,g,b,a".
std::string bytes(const Color& c)
{
    // Red sits in the lowest byte and alpha in the highest, so 0x80FF0000 reads as "0,0,255,128".
    const uint32_t v = c.rgba();
    return std::to_string(v & 0xFF) + "," + std::to_string(v >> 8 & 0xFF) + "," + std::to_string(v >> 16 & 0xFF) +
           "," + std::to_string(v >> 24);
}

// Reads one colour from the text into a colour that starts as `before`.
struct ReadResult
{
    // A plain snapshot, so one read can be checked for its colour, its stream position and its
    // error state together.
    std::string color;
    std::streamoff position;
    bool failed;
};

ReadResult read(const std::string& text, const Color& before = Color(1, 2, 3, 4))
{
    std::istringstream in(text);
    Color c = before;
    in >> c;
    // The failure flag has to be saved before clear() wipes it, and clear() has to come before
    // tellg(), which returns -1 on a failed stream.
    const bool failed = in.fail();
    in.clear();
    return {bytes(c), static_cast<std::streamoff>(in.tellg()), failed};
}

} // namespace

TEST(Color, DefaultsAndPackedForm)
{
    EXPECT_EQ(bytes(Color()), "255,255,255,255");
    EXPECT_EQ(Color().rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(bytes(Color::fromUInt32(0x80FF0000u)), "0,0,255,128");
    EXPECT_EQ(Color(10, 20, 30, 40).rgba(), 0x281E140Au);

    // Each byte value must survive being stored in a channel and packed again, with no loss from
    // rounding.
    for (int b = 0; b < 256; ++b) {
        Color c;
        c.setRed(static_cast<uint8_t>(b));
        ASSERT_EQ(c.rgba() & 0xFF, static_cast<uint32_t>(b));
    }

    Color c;
    // 0.999 * 255 is 254.745, which packs as 254.
    c.setAlpha(0.999f);
    EXPECT_EQ(c.rgba() >> 24, 254u); // truncated, not rounded
    c.setAlpha(0.5f);
    // Alpha keeps the fraction it was given; had it been stored as the byte 127, this would return
    // about 0.498.
    EXPECT_FLOAT_EQ(c.a(), 0.5f);
    c.setRGBA(0x11223344u);
    EXPECT_EQ(c.rgba(), 0x11223344u);
    EXPECT_EQ(Color(1, 2, 3, 4), Color::fromUInt32(0x04030201u));
}

TEST(Color, Constants)
{
    EXPECT_EQ(bytes(Color::alpha), "0,0,0,0");
    EXPECT_EQ(bytes(Color::darkRed), "128,0,0,255");
    EXPECT_EQ(bytes(Color::gray), "160,160,160,255");
    EXPECT_EQ(bytes(Color::lightGray), "192,192,192,255");
    EXPECT_EQ(bytes(Color::orange), "255,140,0,255");
    EXPECT_FLOAT_EQ(Color::darkRed.r(), 128.0f / 255.0f);
}

TEST(Color, From8bit)
{
    // Indexes 1 to 215 form a 6x6x6 cube, 36 per red step, 6 per green and 1 per blue, each step
    // worth 51: 43 = 36+6+1 gives 51,51,51. Index 0 and those outside the cube give transparent
    // black. Brightness is not clamped: doubling 255 gives 510, whose low byte is 254.
    const struct {
        int index;
        float brightness;
        const char* expected;
    } cases[] = {
        {215, 1.0f, "255,255,255,255"}, {180, 1.0f, "255,0,0,255"}, {1, 1.0f, "0,0,51,255"},
        {215, 0.5f, "127,127,127,255"}, {43, 1.0f, "51,51,51,255"}, {0, 1.0f, "0,0,0,0"},
        {216, 1.0f, "0,0,0,0"},         {-3, 1.0f, "0,0,0,0"},          {215, 2.0f, "254,254,254,255"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytes(Color::from8bit(c.index, c.brightness)), c.expected) << c.index;
}

TEST(Color, Writer)
{
    EXPECT_EQ(stdext::unsafe_cast<std::string>(Color::red), "#ff0000ff");
    Color half = Color::white;
    half.setAlpha(0.5f); // 127.5 truncates
    EXPECT_EQ(stdext::unsafe_cast<std::string>(half), "#ffffff7f");

    // The writer does not restore the caller's stream settings. Afterwards the stream is decimal
    // with blank fill, so 255 comes out as " 255" and not "xxff". The channels are written red
    // first, the reverse of the packed number's digits.
    std::ostringstream out;
    out << std::hex << std::setfill('x') << Color::fromUInt32(0x0A0B0C0Du) << ' ' << std::setw(4) << 255;
    EXPECT_EQ(out.str(), "#0d0c0b0a  255");
}

TEST(Color, Reader)
{
    // Short hex digits are doubled, so 8 becomes 0x88 = 136. Alpha with a point or exponent is a
    // fraction, rounded (0.5 gives 128) and clamped, but a bare "1" is the byte 1. Integer
    // channels drop decimals and clamp to 0..255, and hues wrap, so -120 equals 240. Spelling
    // decides between two sets of names: "gray" is the constant with 160, while "Gray" gives 128.
    const struct {
        const char* text;
        const char* color;
    } cases[] = {
        {"#F00", "255,0,0,255"},
        {"#f80c", "255,136,0,204"},
        {"#ff000080", "255,0,0,128"},
        {"#00FF00", "0,255,0,255"},
        {"#5x0000", "5,0,0,255"},
        {"rgb( 10 , 20 , 30 )", "10,20,30,255"},
        {"rgb(10,20,30)", "10,20,30,255"},
        {"rgba(10,20,30,0.5)", "10,20,30,128"},
        {"rgba(10,20,30,50%)", "10,20,30,128"},
        {"rgba(10,20,30,1)", "10,20,30,1"},
        {"rgba(10,20,30,1.0)", "10,20,30,255"},
        {"rgba(10,20,30,2e0)", "10,20,30,255"},
        {"rgb(300,-5,50%)", "255,0,128,255"},
        {"rgb(12.7,0,0)", "12,0,0,255"},
        {"hsl(120, 100%, 50%)", "0,255,0,255"},
        {"hsla(0,100%,50%,0.5)", "255,0,0,128"},
        {"hsl(240deg,100%,50%)", "0,0,255,255"},
        {"hsl(-120,100%,50%)", "0,0,255,255"},
        {"hsl(0,0%,50%)", "128,128,128,255"},
        {"hsl(0,50,50%)", "255,0,0,255"},
        {"transparent", "0,0,0,0"},
        {"TRANSPARENT", "0,0,0,0"},
        {"alpha", "0,0,0,0"},
        {"rebeccapurple", "102,51,153,255"},
        {"grey", "128,128,128,255"},
        {"gray", "160,160,160,255"},
        {"Gray", "128,128,128,255"},
        {"green", "0,255,0,255"},
        {"Green", "0,128,0,255"},
        {"darkRed", "128,0,0,255"},
        {"DarkRed", "139,0,0,255"},
        {"orange", "255,140,0,255"},
        {"aliceblue", "240,248,255,255"},
        {"yellowgreen", "154,205,50,255"},
    };
    for (const auto& c : cases) {
        const ReadResult r = read(c.text);
        EXPECT_EQ(r.color, c.color) << c.text;
        EXPECT_FALSE(r.failed) << c.text;
    }
}

TEST(Color, ReaderGivesBackWhatItDoesNotAccept)
{
    // A wrong digit count, a wrong argument count or an unknown name leaves the colour alone,
    // returns the stream to its start and sets no failure flag. Callers can notice the refusal
    // only from the unread text.
    const char* texts[] = {"#12345", "#1234567", "rgb(1,2)", "rgba(1,2,3)", "rgb()", "nosuchcolor", "#"};
    for (const char* text : texts) {
        const ReadResult r = read(text);
        EXPECT_EQ(r.color, "1,2,3,4") << text;
        EXPECT_EQ(r.position, 0) << text;
        EXPECT_FALSE(r.failed) << text;
    }
    // The constructor has no way to report unknown text, so the colour stays at the default opaque
    // white.
    EXPECT_EQ(bytes(Color(std::string_view("nosuchcolor"))), "255,255,255,255");
    EXPECT_EQ(bytes(Color(std::string_view(""))), "255,255,255,255");
}

TEST(Color, ReaderErrors)
{
    // A pair throws only when its first character is no hex digit; "5x" in the Reader test is read
    // as 5.
    EXPECT_THROW(read("#zz0000"), stdext::string_error);
    try {
        read("rgb(a,0,0)");
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stoi argument");
    }
    try {
        read("rgb(99999999999,0,0)");
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stoi argument out of range");
    }
    EXPECT_THROW(read("rgb(1,2,)"), std::invalid_argument);

    // Channels read before a bad pair keep their new values.
    std::istringstream in("#ff00zz");
    Color c(1, 2, 3, 4);
    EXPECT_THROW(in >> c, stdext::string_error);
    EXPECT_EQ(bytes(c), "255,0,3,4");

    // The function forms compute everything first.
    Color d(1, 2, 3, 4);
    std::istringstream bad("rgb(10,20,x)");
    EXPECT_THROW(bad >> d, std::invalid_argument);
    EXPECT_EQ(bytes(d), "1,2,3,4");
}

TEST(Color, CastNeedsTheWholeText)
{
    // A blank before the colour is skipped, but one after it is accepted only behind the closing
    // parenthesis of a function form. Unknown names fail because their characters are left unread.
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"red", true},      {"#ff0000", true},       {"rgb(1,2,3)", true}, {"rgb(1,2,3) ", true},
        {"red ", false},    {"#ff0000 ", false},     {"nosuchcolor", false}, {"", false},
        {" red", true},    {"rgb(1, 2, 3)", true},  {"red blue", false},
    };
    for (const auto& c : cases) {
        Color color;
        EXPECT_EQ(stdext::cast(std::string(c.text), color), c.ok) << '"' << c.text << '"';
    }
    EXPECT_EQ(bytes(stdext::unsafe_cast<Color>(std::string("rgb(1, 2, 3)"))), "1,2,3,255");

    // Malformed numbers are not a cast failure: their errors reach the caller.
    Color color;
    EXPECT_THROW(stdext::cast(std::string("#zz0000"), color), stdext::string_error);
    EXPECT_THROW(Color(std::string_view("rgb(x,0,0)")), std::invalid_argument);
}
