/*
 * Reads colours from text and writes them back as hexadecimal. The reader remembers its position,
 * then tries the "#" form, the constant words, the rgb()/hsl() forms and the CSS names in that
 * order, and rewinds when none fits. The helpers in between turn components into bytes from 0 to
 * 255. Results reach the Color through its setters or by assigning a whole Color, which keeps the
 * float channels and the packed value in step.
 */
#include "stdext/color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "stdext/math.h"
#include "stdext/string.h"

namespace {

// One row of the CSS table; rgba is already in Color's packed order, so a match can go straight to
// Color::fromUInt32.
struct NamedColor
{
    std::string_view name;
    uint32_t rgba;
};

// The standard writes RRGGBB; the packed form has red in the low byte.
constexpr NamedColor css(std::string_view name, uint32_t rrggbb)
{
    // Swaps red and blue and adds full alpha: orange, 0xFFA500, becomes 0xFF00A5FF.
    return {name, 0xFF000000u | (rrggbb & 0xFF) << 16 | (rrggbb & 0xFF00) | (rrggbb >> 16 & 0xFF)};
}

// The CSS named colours, sorted by name for a binary search.
constexpr std::array NamedColors{
    css("aliceblue", 0xF0F8FF), css("antiquewhite", 0xFAEBD7), css("aqua", 0x00FFFF),
    css("aquamarine", 0x7FFFD4), css("azure", 0xF0FFFF), css("beige", 0xF5F5DC),
    css("bisque", 0xFFE4C4), css("black", 0x000000), css("blanchedalmond", 0xFFEBCD),
    css("blue", 0x0000FF), css("blueviolet", 0x8A2BE2), css("brown", 0xA52A2A),
    css("burlywood", 0xDEB887), css("cadetblue", 0x5F9EA0), css("chartreuse", 0x7FFF00),
    css("chocolate", 0xD2691E), css("coral", 0xFF7F50), css("cornflowerblue", 0x6495ED),
    css("cornsilk", 0xFFF8DC), css("crimson", 0xDC143C), css("cyan", 0x00FFFF),
    css("darkblue", 0x00008B), css("darkcyan", 0x008B8B), css("darkgoldenrod", 0xB8860B),
    css("darkgray", 0xA9A9A9), css("darkgreen", 0x006400), css("darkgrey", 0xA9A9A9),
    css("darkkhaki", 0xBDB76B), css("darkmagenta", 0x8B008B), css("darkolivegreen", 0x556B2F),
    css("darkorange", 0xFF8C00), css("darkorchid", 0x9932CC), css("darkred", 0x8B0000),
    css("darksalmon", 0xE9967A), css("darkseagreen", 0x8FBC8F), css("darkslateblue", 0x483D8B),
    css("darkslategray", 0x2F4F4F), css("darkslategrey", 0x2F4F4F), css("darkturquoise", 0x00CED1),
    css("darkviolet", 0x9400D3), css("deeppink", 0xFF1493), css("deepskyblue", 0x00BFFF),
    css("dimgray", 0x696969), css("dimgrey", 0x696969), css("dodgerblue", 0x1E90FF),
    css("firebrick", 0xB22222), css("floralwhite", 0xFFFAF0), css("forestgreen", 0x228B22),
    css("fuchsia", 0xFF00FF), css("gainsboro", 0xDCDCDC), css("ghostwhite", 0xF8F8FF),
    css("gold", 0xFFD700), css("goldenrod", 0xDAA520), css("gray", 0x808080),
    css("green", 0x008000), css("greenyellow", 0xADFF2F), css("grey", 0x808080),
    css("honeydew", 0xF0FFF0), css("hotpink", 0xFF69B4), css("indianred", 0xCD5C5C),
    css("indigo", 0x4B0082), css("ivory", 0xFFFFF0), css("khaki", 0xF0E68C),
    css("lavender", 0xE6E6FA), css("lavenderblush", 0xFFF0F5), css("lawngreen", 0x7CFC00),
    css("lemonchiffon", 0xFFFACD), css("lightblue", 0xADD8E6), css("lightcoral", 0xF08080),
    css("lightcyan", 0xE0FFFF), css("lightgoldenrodyellow", 0xFAFAD2), css("lightgray", 0xD3D3D3),
    css("lightgreen", 0x90EE90), css("lightgrey", 0xD3D3D3), css("lightpink", 0xFFB6C1),
    css("lightsalmon", 0xFFA07A), css("lightseagreen", 0x20B2AA), css("lightskyblue", 0x87CEFA),
    css("lightslategray", 0x778899), css("lightslategrey", 0x778899), css("lightsteelblue", 0xB0C4DE),
    css("lightyellow", 0xFFFFE0), css("lime", 0x00FF00), css("limegreen", 0x32CD32),
    css("linen", 0xFAF0E6), css("magenta", 0xFF00FF), css("maroon", 0x800000),
    css("mediumaquamarine", 0x66CDAA), css("mediumblue", 0x0000CD), css("mediumorchid", 0xBA55D3),
    css("mediumpurple", 0x9370DB), css("mediumseagreen", 0x3CB371), css("mediumslateblue", 0x7B68EE),
    css("mediumspringgreen", 0x00FA9A), css("mediumturquoise", 0x48D1CC), css("mediumvioletred", 0xC71585),
    css("midnightblue", 0x191970), css("mintcream", 0xF5FFFA), css("mistyrose", 0xFFE4E1),
    css("moccasin", 0xFFE4B5), css("navajowhite", 0xFFDEAD), css("navy", 0x000080),
    css("oldlace", 0xFDF5E6), css("olive", 0x808000), css("olivedrab", 0x6B8E23),
    css("orange", 0xFFA500), css("orangered", 0xFF4500), css("orchid", 0xDA70D6),
    css("palegoldenrod", 0xEEE8AA), css("palegreen", 0x98FB98), css("paleturquoise", 0xAFEEEE),
    css("palevioletred", 0xDB7093), css("papayawhip", 0xFFEFD5), css("peachpuff", 0xFFDAB9),
    css("peru", 0xCD853F), css("pink", 0xFFC0CB), css("plum", 0xDDA0DD),
    css("powderblue", 0xB0E0E6), css("purple", 0x800080), css("rebeccapurple", 0x663399),
    css("red", 0xFF0000), css("rosybrown", 0xBC8F8F), css("royalblue", 0x4169E1),
    css("saddlebrown", 0x8B4513), css("salmon", 0xFA8072), css("sandybrown", 0xF4A460),
    css("seagreen", 0x2E8B57), css("seashell", 0xFFF5EE), css("sienna", 0xA0522D),
    css("silver", 0xC0C0C0), css("skyblue", 0x87CEEB), css("slateblue", 0x6A5ACD),
    css("slategray", 0x708090), css("slategrey", 0x708090), css("snow", 0xFFFAFA),
    css("springgreen", 0x00FF7F), css("steelblue", 0x4682B4), css("tan", 0xD2B48C),
    css("teal", 0x008080), css("thistle", 0xD8BFD8), css("tomato", 0xFF6347),
    css("turquoise", 0x40E0D0), css("violet", 0xEE82EE), css("wheat", 0xF5DEB3),
    css("white", 0xFFFFFF), css("whitesmoke", 0xF5F5F5), css("yellow", 0xFFFF00),
    css("yellowgreen", 0x9ACD32),
};
static_assert(NamedColors.size() == 148);
// lookupName does a binary search, which would miss names in an unsorted table; a row out of place
// stops the build instead.
static_assert(std::is_sorted(NamedColors.begin(), NamedColors.end(),
                             [](const NamedColor& a, const NamedColor& b) { return a.name < b.name; }));

// Ties a word to one of Color's own constants. Several of these words are CSS names too, with
// other values: "green" is 0, 255, 0 here but 0x008000 in the CSS table.
struct ConstantWord
{
    std::string_view word;
    const Color* color;
};

const ConstantWord ConstantWords[] = {
    {"alpha", &Color::alpha},       {"black", &Color::black},         {"white", &Color::white},
    {"red", &Color::red},           {"darkRed", &Color::darkRed},     {"green", &Color::green},
    {"darkGreen", &Color::darkGreen}, {"blue", &Color::blue},         {"darkBlue", &Color::darkBlue},
    {"pink", &Color::pink},         {"darkPink", &Color::darkPink},   {"yellow", &Color::yellow},
    {"darkYellow", &Color::darkYellow}, {"teal", &Color::teal},       {"darkTeal", &Color::darkTeal},
    {"gray", &Color::gray},         {"darkGray", &Color::darkGray},   {"lightGray", &Color::lightGray},
    {"orange", &Color::orange},
};

// Takes the word by value because it is lowered in place for the search. "transparent" has no
// table row and gives 0, which is black with zero alpha. On failure rgba is left as it was.
bool lookupName(std::string word, uint32_t& rgba)
{
    stdext::tolower(word);
    if (word == "transparent") {
        rgba = 0;
        return true;
    }
    const auto it = std::lower_bound(NamedColors.begin(), NamedColors.end(), word,
                                     [](const NamedColor& row, const std::string& name) { return row.name < name; });
    if (it == NamedColors.end() || it->name != word)
        return false;
    rgba = it->rgba;
    return true;
}

bool endsWithPercent(const std::string& text)
{
    return !text.empty() && text.back() == '%';
}

int clampByte(long value)
{
    return static_cast<int>(std::clamp(value, 0L, 255L));
}

double clampUnit(double value)
{
    // std::clamp would pass a NaN through, and rounding that to an integer has no defined result,
    // so NaN counts as 0.
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

// A percentage is scaled to 255 and rounded, so 50% gives 127.5 and then 128; a plain number is
// taken as the byte itself. Both are clamped, so 300 gives 255.
int channelValue(const std::string& component)
{
    if (endsWithPercent(component))
        return clampByte(std::lround(stdext::stod(component) * 255.0 / 100.0));
    return clampByte(stdext::stoi(component));
}

int alphaValue(const std::string& component)
{
    // A dot or an exponent marks a fraction of 1, while a bare integer is a byte. So "0.5" gives
    // 128 and "1.0" gives 255, but "1" gives 1, which is almost transparent.
    if (!endsWithPercent(component) && component.find_first_of(".eE") != std::string::npos)
        return clampByte(std::lround(clampUnit(stdext::stod(component)) * 255.0));
    return channelValue(component);
}

// Saturation and lightness as 0 to 1: "50%" and "0.5" both mean one half, and a bare "50" is
// clamped to 1.
double fractionValue(const std::string& component)
{
    double x = stdext::stod(component);
    if (endsWithPercent(component))
        x /= 100.0;
    return clampUnit(x);
}

// Used for the hue. strtod stops at the first character it can't use, so "120deg" reads as 120 and
// text without a number as 0. Infinity and NaN also become 0, since fmod in hslToRgb could make
// nothing of them.
double leadingNumber(const std::string& component)
{
    const double value = std::strtod(component.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

// One channel of the HSL conversion, with t as the position on the colour circle. The value climbs
// from p to q over the first sixth, stays at q up to one half, falls back to p by two thirds and
// stays there. A single wrap is enough because the caller passes a hue within 0 to 1, shifted by
// at most a third.
double hueToRgb(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

std::array<int, 3> hslToRgb(double h, double s, double l)
{
    // fmod keeps the sign of the hue, so a negative result needs one more turn: -90 becomes 270.
    h = std::fmod(h, 360.0);
    if (h < 0)
        h += 360.0;
    h /= 360.0;
    s = clampUnit(s);
    l = clampUnit(l);

    double red = l, green = l, blue = l;
    if (s != 0) {
        // p and q are the lowest and highest channel values, placed evenly around l. For hue 120
        // with s = 1 and l = 0.5, q is 1 and p is 0; green is read at one third and gets q, while
        // red and blue get p, which gives 0, 255, 0.
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        red = hueToRgb(p, q, h + 1.0 / 3);
        green = hueToRgb(p, q, h);
        blue = hueToRgb(p, q, h - 1.0 / 3);
    }
    return {clampByte(std::lround(red * 255)), clampByte(std::lround(green * 255)), clampByte(std::lround(blue * 255))};
}

// The rgb()/hsl() forms, without white space; false when the text is not one.
bool readFunctionForm(const std::string& text, std::array<int, 4>& bytes)
{
    const bool rgb = text.starts_with("rgb(") || text.starts_with("rgba(");
    const bool hsl = text.starts_with("hsl(") || text.starts_with("hsla(");
    if (!rgb && !hsl)
        return false;

    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    // Nothing between the brackets, as in "rgb()", is refused here.
    if (open == std::string::npos || close == std::string::npos || close <= open + 1)
        return false;

    std::vector<std::string> components;
    const std::string_view inner = std::string_view(text).substr(open + 1, close - open - 1);
    size_t begin = 0;
    while (true) {
        const size_t comma = inner.find(',', begin);
        // Empty pieces are kept, so "1,,3" counts as three components and the empty one goes on to
        // the number readers.
        components.emplace_back(inner.substr(begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin));
        if (comma == std::string_view::npos)
            break;
        begin = comma + 1;
    }

    // The fourth character is "a" in "rgba(" and "hsla(" and the bracket in the short names. The
    // count must fit the name exactly: rgb() with four components is refused, and so is rgba()
    // with three.
    const bool withAlpha = text[3] == 'a';
    if (components.size() != (withAlpha ? 4u : 3u))
        return false;

    if (rgb) {
        for (int i = 0; i < 3; ++i)
            bytes[i] = channelValue(components[i]);
    } else {
        const auto rgbBytes = hslToRgb(leadingNumber(components[0]), fractionValue(components[1]), fractionValue(components[2]));
        std::copy(rgbBytes.begin(), rgbBytes.end(), bytes.begin());
    }
    bytes[3] = withAlpha ? alphaValue(components[3]) : 255;
    return true;
}

// Gives the stream back what the reader took, without a failure state.
void giveBack(std::istream& in, std::streampos start)
{
    // A position of -1 means the buffer could not report one, so there is nowhere to go back to.
    if (start == std::streampos(-1))
        return;
    // Reading the last word may have set the end or failure bit, and both would block the next
    // read after the rewind. A bad bit is kept.
    in.clear(in.rdstate() & ~(std::ios::eofbit | std::ios::failbit));
    in.rdbuf()->pubseekpos(start, std::ios::in);
}

// Unlike std::ws, never sets the failure state when the end was reached already.
void skipSpace(std::istream& in)
{
    // The peek below sets the end bit at the end of the text; another peek after that would set
    // the failure bit.
    if (in.eof())
        return;
    while (stdext::is_space(static_cast<char>(in.peek())))
        in.get();
}

// Reads the "#" form, with the stream standing on the "#". Three or four digits are short for
// doubled ones, so "f80" becomes "ff8800". A word of any other length than 3, 4, 6 or 8 is given
// back before the colour is touched.
void readHexForm(std::istream& in, Color& color, std::streampos start)
{
    in.get();
    std::string word;
    in >> word;
    if (word.size() == 3 || word.size() == 4) {
        std::string doubled;
        for (const char c : word)
            doubled.append(2, c);
        word = doubled;
    }
    if (word.size() != 6 && word.size() != 8) {
        giveBack(in, start);
        return;
    }

    auto pair = [&](size_t index) {
        return static_cast<uint8_t>(stdext::hex_to_dec(std::string_view(word).substr(index * 2, 2)));
    };
    // Each channel lands before the next pair is read, so a bad pair keeps the earlier ones.
    color.setRed(pair(0));
    color.setGreen(pair(1));
    color.setBlue(pair(2));
    // The overload decides the scale: pair() gives a byte from 0 to 255, while 1.0f is the channel
    // value itself. An integer 1 here would mean 1/255.
    if (word.size() == 8)
        color.setAlpha(pair(3));
    else
        color.setAlpha(1.0f);
}

} // namespace

// The float channels start at 1 from their member initialisers while the packed value starts at 0.
// When the reader rejects the text and changes nothing, the closing update() brings the packed
// value to opaque white as well.
Color::Color(std::string_view text) : m_rgba(0)
{
    std::istringstream in{std::string(text)};
    in >> *this;
    update();
}

Color Color::from8bit(int index, float brightness)
{
    if (index < 1 || index > 215)
        return alpha;
    // A brightness above 1 wraps like update() instead of overflowing.
    auto channel = [&](int level) { return truncateByte(static_cast<float>(level * 51) * brightness); };
    // The index is 36 * red + 6 * green + blue with levels 0 to 5, each worth 51. Index 123 splits
    // into 3, 2 and 3, which gives 153, 102, 153. With brightness 1.5 a level of 5 makes 382,
    // which wraps to 126.
    return Color(channel(index / 36 % 6), channel(index / 6 % 6), channel(index % 6), 255);
}

// Red sits in the low byte and is written first, so Color::red gives "#ff0000ff". The stream is
// left in decimal with a blank as fill character, whatever the caller had set before.
std::ostream& operator<<(std::ostream& out, const Color& color)
{
    const uint32_t v = color.rgba();
    out << fmt::format("#{:02x}{:02x}{:02x}{:02x}", v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF, v >> 24);
    out << std::dec;
    out.fill(' ');
    return out;
}

std::istream& operator>>(std::istream& in, Color& color)
{
    // Taken before anything is consumed, because giveBack can return only to a position noted in
    // advance.
    const std::streampos start = in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
    if (in.peek() == '#') {
        readHexForm(in, color, start);
        return in;
    }

    std::string word;
    // With no word left to read, the stream keeps its failure state and the colour is unchanged.
    if (!(in >> word))
        return in;

    const bool function = word.starts_with("rgb(") || word.starts_with("rgba(") || word.starts_with("hsl(") ||
                          word.starts_with("hsla(");
    // Reading a word stops at a blank, so "rgb(1, 2, 3)" arrives as "rgb(1," and the rest is
    // fetched up to the bracket. getline drops that bracket, so it is put back for
    // readFunctionForm.
    if (function && word.find(')') == std::string::npos) {
        std::string rest;
        std::getline(in, rest, ')');
        word += rest;
        word += ')';
    }

    // These exact-case words must be tried before the CSS names, or the constants would lose to
    // them. "green" stops here, while "Green" falls through to the CSS value.
    for (const auto& constant : ConstantWords) {
        if (word == constant.word) {
            color = *constant.color;
            return in;
        }
    }

    std::string compact = word;
    stdext::remove_whitespace(compact);
    std::array<int, 4> bytes{};
    // The bytes are complete before the colour is set, so a malformed number that throws leaves
    // the colour as it was.
    if (readFunctionForm(compact, bytes)) {
        color.setRGBA(static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1]), static_cast<uint8_t>(bytes[2]),
                      static_cast<uint8_t>(bytes[3]));
        skipSpace(in);
        return in;
    }

    uint32_t rgba = 0;
    if (lookupName(word, rgba)) {
        color = Color::fromUInt32(rgba);
        return in;
    }
    giveBack(in, start);
    return in;
}
