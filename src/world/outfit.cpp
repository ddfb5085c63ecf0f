/*
 * Computes the outfit palette from the colour id instead of storing a table, and keeps each colour
 * of an Outfit in step with its id. The id splits into a row, which sets saturation and
 * brightness, and a column, which sets the hue. The part setters share one helper that recomputes
 * a colour only when its id changes.
 */
#include "world/outfit.h"

namespace {

constexpr int ColorColumns = 19;
// Seven rows of 19 columns; RowTones needs one entry for each row.
constexpr int ColorCount = 133;

struct RowTone
{
    float saturation;
    float value;
};
constexpr RowTone RowTones[] = {{0.25f, 1.f}, {0.25f, 0.75f}, {0.5f, 0.75f}, {0.667f, 0.75f},
                                {1.f, 1.f},   {1.f, 0.75f},   {1.f, 0.5f}};

// The table's channels are truncated to bytes, never rounded.
uint8_t toByte(float channel) { return static_cast<uint8_t>(static_cast<int>(channel * 255)); }

} // namespace

Color getOutfitColor(int id)
{
    if (id < 0 || id >= ColorCount)
        id = 0;
    const int row = id / ColorColumns;
    const int column = id % ColorColumns;
    // The first column holds greys that darken by a seventh per row: id 19 gives 6/7, which is 218
    // in each channel.
    if (column == 0) {
        const float v = 1.f - static_cast<float>(id / 19.0) / 7.f;
        return Color(toByte(v), toByte(v), toByte(v));
    }

    const float s = RowTones[row].saturation;
    const float u = RowTones[row].value;
    const float h = static_cast<float>(column / 18.0);
    // m is the lowest channel and c the span up to the highest, u. In each sixth of the hue circle
    // one channel stays at u, one at m and the third ramps between them. Id 85 is row 4, column 9,
    // so h is 0.5 and the colour (0, 255, 255).
    const float m = (1 - s) * u;
    const float c = u - m;
    float r, g, b;
    if (h < 1.0 / 6.0) {
        r = u, g = m + c * 6 * h, b = m;
    } else if (h < 1.0 / 3.0) {
        r = u - c * (6 * h - 1), g = u, b = m;
    } else if (h < 0.5f) {
        r = m, g = u, b = m + c * (6 * h - 2);
    } else if (h < 2.0 / 3.0) {
        r = m, g = u - c * (6 * h - 3), b = u;
    } else if (h < 5.0 / 6.0) {
        r = m + c * (6 * h - 4), g = m, b = u;
    } else {
        r = u, g = m, b = u - c * (6 * h - 5);
    }
    return Color(toByte(r), toByte(g), toByte(b));
}

namespace {

void setColorId(uint8_t& stored, Color& color, uint8_t id)
{
    // Skipping is correct even for a new outfit: its ids are 0 and its colours white, which is the
    // colour of id 0.
    if (stored == id)
        return;
    stored = id;
    color = getOutfitColor(id);
}

} // namespace

void Outfit::setHead(uint8_t id) { setColorId(m_head, m_headColor, id); }
void Outfit::setBody(uint8_t id) { setColorId(m_body, m_bodyColor, id); }
void Outfit::setLegs(uint8_t id) { setColorId(m_legs, m_legsColor, id); }
void Outfit::setFeet(uint8_t id) { setColorId(m_feet, m_feetColor, id); }

bool Outfit::operator==(const Outfit& other) const
{
    return m_category == other.m_category && m_lookType == other.m_lookType &&
           m_itemLookType == other.m_itemLookType && m_head == other.m_head && m_body == other.m_body &&
           m_legs == other.m_legs && m_feet == other.m_feet && m_addons == other.m_addons &&
           m_mount == other.m_mount && m_familiar == other.m_familiar && m_wings == other.m_wings &&
           m_aura == other.m_aura && m_effect == other.m_effect && m_shader == other.m_shader;
}
