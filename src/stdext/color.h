#pragma once

// RGBA colour: four float channels for drawing plus the packed 32-bit form
// (red in the low byte) for byte-oriented uses, kept in step by update().

#include <cstdint>
#include <iosfwd>
#include <string_view>

class Color
{
public:
    constexpr Color() = default;
    constexpr Color(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
        : m_r(r / 255.0f), m_g(g / 255.0f), m_b(b / 255.0f), m_a(a / 255.0f)
    {
        update();
    }
    // Reads the text form; text the reader does not accept gives opaque white.
    // Malformed numbers inside an accepted form throw (see operator>>).
    explicit Color(std::string_view text);

    static constexpr Color fromUInt32(uint32_t rgba)
    {
        Color c;
        c.setRGBA(rgba);
        return c;
    }
    // From the float channels as they are (no clamping).
    static constexpr Color fromChannels(float r, float g, float b, float a)
    {
        Color c;
        c.m_r = r;
        c.m_g = g;
        c.m_b = b;
        c.m_a = a;
        c.update();
        return c;
    }
    // Index into the 6x6x6 palette cube; 0 and anything beyond 215 is transparent.
    static Color from8bit(int index, float brightness = 1.0f);

    constexpr float r() const { return m_r; }
    constexpr float g() const { return m_g; }
    constexpr float b() const { return m_b; }
    constexpr float a() const { return m_a; }
    constexpr uint32_t rgba() const { return m_rgba; }

    constexpr void setRed(uint8_t r) { m_r = r / 255.0f; update(); }
    constexpr void setGreen(uint8_t g) { m_g = g / 255.0f; update(); }
    constexpr void setBlue(uint8_t b) { m_b = b / 255.0f; update(); }
    constexpr void setAlpha(uint8_t a) { m_a = a / 255.0f; update(); }
    constexpr void setAlpha(int a) { setAlpha(static_cast<uint8_t>(a)); }
    constexpr void setAlpha(float a) { m_a = a; update(); }
    constexpr void setRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        m_r = r / 255.0f;
        m_g = g / 255.0f;
        m_b = b / 255.0f;
        m_a = a / 255.0f;
        update();
    }
    constexpr void setRGBA(uint32_t rgba)
    {
        setRGBA(static_cast<uint8_t>(rgba), static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba >> 16),
                static_cast<uint8_t>(rgba >> 24));
    }

    // Each byte is the channel times 255 truncated, low 8 bits, unclamped.
    constexpr void update()
    {
        m_rgba = uint32_t(toByte(m_r)) | uint32_t(toByte(m_g)) << 8 | uint32_t(toByte(m_b)) << 16 |
                 uint32_t(toByte(m_a)) << 24;
    }

    constexpr bool operator==(const Color& other) const { return m_rgba == other.m_rgba; }
    constexpr bool operator!=(const Color& other) const { return m_rgba != other.m_rgba; }

    static const Color alpha, black, white, red, darkRed, green, darkGreen, blue, darkBlue, pink, darkPink, yellow,
        darkYellow, teal, darkTeal, gray, darkGray, lightGray, orange;

private:
    // Truncates toward zero and keeps the low 8 bits; no rounding, no clamping.
    static constexpr uint8_t truncateByte(float value)
    {
        if (!(value > -1e18f && value < 1e18f))
            return 0;
        return static_cast<uint8_t>(static_cast<int64_t>(value) & 0xFF);
    }
    static constexpr uint8_t toByte(float channel) { return truncateByte(channel * 255.0f); }

    float m_r = 1.0f;
    float m_g = 1.0f;
    float m_b = 1.0f;
    float m_a = 1.0f;
    uint32_t m_rgba = 0xFFFFFFFF;
};

inline constexpr Color Color::alpha{0, 0, 0, 0};
inline constexpr Color Color::black{0, 0, 0, 255};
inline constexpr Color Color::white{255, 255, 255, 255};
inline constexpr Color Color::red{255, 0, 0, 255};
inline constexpr Color Color::darkRed{128, 0, 0, 255};
inline constexpr Color Color::green{0, 255, 0, 255};
inline constexpr Color Color::darkGreen{0, 128, 0, 255};
inline constexpr Color Color::blue{0, 0, 255, 255};
inline constexpr Color Color::darkBlue{0, 0, 128, 255};
inline constexpr Color Color::pink{255, 0, 255, 255};
inline constexpr Color Color::darkPink{128, 0, 128, 255};
inline constexpr Color Color::yellow{255, 255, 0, 255};
inline constexpr Color Color::darkYellow{128, 128, 0, 255};
inline constexpr Color Color::teal{0, 255, 255, 255};
inline constexpr Color Color::darkTeal{0, 128, 128, 255};
inline constexpr Color Color::gray{160, 160, 160, 255};
inline constexpr Color Color::darkGray{128, 128, 128, 255};
inline constexpr Color Color::lightGray{192, 192, 192, 255};
inline constexpr Color Color::orange{255, 140, 0, 255};

// "#" and the bytes r, g, b, a as eight lower-case hexadecimal digits.
std::ostream& operator<<(std::ostream& out, const Color& color);

// Accepts "#" with 3, 4, 6 or 8 hex digits, rgb()/rgba()/hsl()/hsla(), the
// words of the constants above (case-sensitive) and the CSS colour names (any
// case). Text it does not accept is given back and the colour stays as it
// was, without setting the failure state. Malformed numbers inside an
// accepted form throw stdext::string_error or std::invalid_argument /
// std::out_of_range.
std::istream& operator>>(std::istream& in, Color& color);
