#include <algorithm>
#include <cstdint>
#include <string>

#include "graphics/bitmapfont.h"

// BitmapFont::wrapText: breaks after spaces and hyphens, at zero-width
// spaces and soft hyphens, never inside no-break spaces and word joiners;
// word-break, overflow-wrap and hyphens decide about a word that does not
// fit. One pass over the text; every inserted byte moves the colour runs
// behind it.

namespace {

constexpr uint32_t NoBreakSpace = 0xA0;
constexpr uint32_t SoftHyphen = 0xAD;
constexpr uint32_t ZeroWidthSpace = 0x200B;
constexpr uint32_t WordJoiner = 0x2060;

struct Sequence
{
    uint32_t codePoint;
    size_t length;
};

// A lead byte whose whole sequence lies inside the text; the continuation
// bytes are taken as they are. Anything else is one byte of its own value.
Sequence decodeAt(std::string_view text, size_t p)
{
    const auto lead = static_cast<unsigned char>(text[p]);
    size_t length = 1;
    uint32_t codePoint = lead;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    }
    if (length == 1 || p + length > text.size())
        return {lead, 1};
    for (size_t i = 1; i < length; ++i)
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[p + i]) & 0x3F);
    return {codePoint, length};
}

bool isCjk(uint32_t cp)
{
    return (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
           (cp >= 0xAC00 && cp <= 0xD7AF);
}

// Moves the colour runs behind each byte the wrapping puts in (+1) or
// leaves out (-n). The positions only grow, so the runs in ascending order
// are passed once and those behind the last position share one pending
// shift; runs out of order are moved one by one.
class RunShifter
{
public:
    explicit RunShifter(TextColors* runs)
        : m_runs(runs), m_sorted(runs && std::is_sorted(runs->begin(), runs->end(), [](const auto& a, const auto& b) {
                                    return a.first < b.first;
                                }))
    {
    }

    void moved(int at, int delta)
    {
        if (!m_runs)
            return;
        if (!m_sorted) {
            for (auto& run : *m_runs) {
                if (run.first > at)
                    run.first = delta > 0 ? run.first + delta : std::max(at, run.first + delta);
            }
            return;
        }
        TextColors& runs = *m_runs;
        while (m_next < runs.size() && runs[m_next].first + m_shift <= at)
            runs[m_next++].first += m_shift;
        // Runs that began inside left-out bytes begin where they were.
        while (delta < 0 && m_next < runs.size() && runs[m_next].first + m_shift <= at - delta)
            runs[m_next++].first = at;
        m_shift += delta;
    }

    void finish()
    {
        if (!m_runs || !m_sorted)
            return;
        for (; m_next < m_runs->size(); ++m_next)
            (*m_runs)[m_next].first += m_shift;
    }

private:
    TextColors* m_runs;
    bool m_sorted;
    size_t m_next{0};
    int m_shift{0};
};

class Wrapper
{
public:
    Wrapper(const BitmapFont& font, int maxWidth, const TextWrapOptions& options, TextColors* colors, size_t inputSize)
        : m_font(font), m_maxWidth(maxWidth), m_options(options), m_runs(colors)
    {
        m_out.reserve(inputSize + inputSize / 8);
    }

    std::string run(std::string_view text)
    {
        const int spacing = m_font.getGlyphSpacing().width();
        size_t p = 0;
        while (p < text.size()) {
            if (text[p] == '\n') {
                m_out.push_back('\n');
                resetLine();
                ++p;
                continue;
            }
            const Sequence seq = decodeAt(text, p);
            const std::string_view bytes = text.substr(p, seq.length);
            const auto byte = static_cast<unsigned char>(text[p]);
            if (seq.codePoint == NoBreakSpace && m_options.noBreakSpaces) {
                glue(bytes, seq.length == 1 ? metric(0xA0) + spacing : seqWidth(bytes));
            } else if (seq.codePoint == WordJoiner && m_options.wordJoiners) {
                glue(bytes, seqWidth(bytes));
            } else if (seq.codePoint == ZeroWidthSpace && m_options.zeroWidthSpaces) {
                recordBreak(false);
                dropped(seq.length);
            } else if (seq.codePoint == SoftHyphen && m_options.softHyphens) {
                recordBreak(m_options.hyphens != TextWrapOptions::HyphensNone);
                dropped(seq.length);
            } else if (seq.length == 1 && byte < 0x80) {
                ascii(byte, spacing);
            } else {
                const int w = seq.length == 1 ? metric(byte) + spacing : seqWidth(bytes);
                const bool anywhere = breaksAnywhere() || isCjk(seq.codePoint);
                if (!fits(w))
                    overflow(anywhere);
                m_out.append(bytes);
                m_lineWidth += w;
            }
            p += seq.length;
        }
        m_runs.finish();
        return std::move(m_out);
    }

private:
    int metric(unsigned char byte) const
    {
        const int advance = m_font.getGlyphsAdvance()[byte];
        return advance > 0 ? advance : m_font.getGlyphsSize()[byte].width();
    }
    int seqWidth(std::string_view bytes) const { return m_font.calculateTextRectSize(bytes).width(); }
    bool fits(int w) const { return m_lineWidth + w <= m_maxWidth; }
    bool breaksAnywhere() const
    {
        return m_options.overflowWrap == TextWrapOptions::Anywhere || m_options.wordBreak == TextWrapOptions::BreakAll;
    }

    void ascii(unsigned char byte, int spacing)
    {
        if (byte == ' ' || byte == '\t') {
            const int w = metric(' ') + spacing;
            if (!fits(w)) {
                // The space stays at the end of the carried text; no break here.
                breakLine(false);
                m_out.push_back(' ');
                m_lineWidth += w;
                return;
            }
            m_out.push_back(' ');
            m_lineWidth += w;
            recordBreak(false);
        } else if (byte == '-') {
            const int w = metric('-') + spacing;
            if (!fits(w))
                breakLine(false);
            m_out.push_back('-');
            m_lineWidth += w;
            recordBreak(false);
        } else {
            const int w = metric(byte) + spacing;
            if (!fits(w))
                overflow(breaksAnywhere());
            m_out.push_back(static_cast<char>(byte));
            m_lineWidth += w;
        }
    }

    void glue(std::string_view bytes, int w)
    {
        if (!fits(w))
            breakLine(true);
        m_out.append(bytes);
        m_lineWidth += w;
    }

    void recordBreak(bool hyphen)
    {
        m_breakPos = static_cast<int64_t>(m_out.size());
        m_widthAtBreak = m_lineWidth;
        m_hyphenAtBreak = hyphen;
    }

    void overflow(bool anywhere)
    {
        if (m_breakPos >= 0)
            breakLine(false);
        else if (m_options.overflowWrap == TextWrapOptions::BreakWord || anywhere)
            breakLine(true);
        else {
            append('\n');
            resetLine();
        }
    }

    void breakLine(bool autoHyphen)
    {
        if (m_breakPos >= 0) {
            auto at = static_cast<size_t>(m_breakPos);
            if (m_hyphenAtBreak)
                insert(at++, '-');
            insert(at, '\n');
            m_lineWidth = std::max(0, m_lineWidth - m_widthAtBreak);
        } else {
            if (autoHyphen && m_options.hyphens == TextWrapOptions::HyphensAuto)
                append('-');
            append('\n');
            m_lineWidth = 0;
        }
        m_breakPos = -1;
        m_widthAtBreak = 0;
        m_hyphenAtBreak = false;
    }

    void resetLine()
    {
        m_lineWidth = 0;
        m_breakPos = -1;
        m_widthAtBreak = 0;
        m_hyphenAtBreak = false;
    }

    // A character of the wrapping's own: the runs behind it move on.
    void append(char byte) { insert(m_out.size(), byte); }
    void insert(size_t at, char byte)
    {
        m_out.insert(m_out.begin() + static_cast<std::ptrdiff_t>(at), byte);
        m_runs.moved(static_cast<int>(at), 1);
    }
    // An optional-break character left out of the output: the runs behind
    // it move back, so they keep colouring the same characters.
    void dropped(size_t length) { m_runs.moved(static_cast<int>(m_out.size()), -static_cast<int>(length)); }

    const BitmapFont& m_font;
    const int m_maxWidth;
    const TextWrapOptions& m_options;
    RunShifter m_runs;
    std::string m_out;
    int m_lineWidth{0};
    int64_t m_breakPos{-1};
    int m_widthAtBreak{0};
    bool m_hyphenAtBreak{false};
};

} // namespace

std::string BitmapFont::wrapText(std::string_view text, int maxWidth, const TextWrapOptions& options,
                                 TextColors* textColors) const
{
    if (text.empty() || maxWidth <= 0)
        return std::string(text);
    return Wrapper(*this, maxWidth, options, textColors, text.size()).run(text);
}
