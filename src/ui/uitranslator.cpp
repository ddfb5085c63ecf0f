/*
 * Turns words into the toolkit's enumeration values. Each public function holds a constant table
 * of words and hands it to translate with its own blank rule and fallback. The text is first
 * copied in lower case into a small stack buffer, then compared with the table's words in order.
 * Nothing is shared between calls, and no path reports an error: a miss gives the fallback.
 */
#include "ui/uitranslator.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "stdext/string.h"

namespace
{
    // The comparison is exact, so table words must be written as Normalised leaves its text: in
    // lower case, and without blanks where the caller removes them.
    template<typename T, size_t N>
    T lookUp(const std::pair<std::string_view, T> (&words)[N], std::string_view key, T fallback)
    {
        for (const auto& [word, value] : words)
            if (word == key)
                return value;
        return fallback;
    }

    // The normalised copy of a word, kept on the stack: these run at every
    // state change of a styled widget. Longer than any word of the tables
    // gives a text no table has.
    class Normalised
    {
    public:
        enum Blanks : uint8_t
        {
            KeepBlanks,
            TrimBlanks,
            RemoveBlanks,
        };

        Normalised(std::string_view text, Blanks blanks)
        {
            // Trimming moves only the view's ends, so blanks inside stay and outer ones take no
            // room in the buffer.
            if (blanks == TrimBlanks)
                text = stdext::trimmed_view(text);
            for (const char c : text) {
                if (blanks == RemoveBlanks && stdext::is_space(c))
                    continue;
                // Tested after the blank skip, so removed blanks do not count: 24 kept bytes fit,
                // a 25th makes the text too long. The longest table word, "horizontalcenter", has
                // 16; a longer word than the buffer could never match.
                if (m_size == sizeof(m_text)) {
                    m_size = 0;
                    // An empty view would not do as the sign of a long text, since the CSS table
                    // has "" as a word and would give AlignNone instead of its fallback.
                    m_tooLong = true;
                    return;
                }
                // Only ASCII letters change, whatever the locale; bytes of UTF-8 sequences pass as
                // they are.
                m_text[m_size++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            }
        }

        // A text no word equals when the copy did not fit.
        std::string_view view() const { return m_tooLong ? std::string_view("\n") : std::string_view(m_text, m_size); }

    private:
        char m_text[24];
        size_t m_size{0};
        bool m_tooLong{false};
    };

    template<typename T, size_t N>
    T translate(const std::pair<std::string_view, T> (&words)[N], std::string_view text, Normalised::Blanks blanks,
                T fallback)
    {
        // The temporary lives until the whole expression ends, so the view into its buffer holds
        // during the lookup.
        return lookUp(words, Normalised(text, blanks).view(), fallback);
    }
} // namespace

Fw::AlignmentFlag Fw::translateAlignment(std::string_view text)
{
    static constexpr std::pair<std::string_view, AlignmentFlag> words[] = {
        {"topleft", AlignTopLeft},   {"topright", AlignTopRight}, {"bottomleft", AlignBottomLeft},
        {"bottomright", AlignBottomRight}, {"left", AlignLeftCenter}, {"right", AlignRightCenter},
        {"top", AlignTopCenter},     {"bottom", AlignBottomCenter}, {"center", AlignCenter},
    };
    // "Top Left" becomes "topleft" and gives AlignTopLeft.
    return translate(words, text, Normalised::RemoveBlanks, AlignNone);
}

Fw::AnchorEdge Fw::translateAnchorEdge(std::string_view text)
{
    static constexpr std::pair<std::string_view, AnchorEdge> words[] = {
        {"top", AnchorTop},   {"bottom", AnchorBottom}, {"left", AnchorLeft}, {"right", AnchorRight},
        {"verticalcenter", AnchorVerticalCenter},       {"horizontalcenter", AnchorHorizontalCenter},
    };
    return translate(words, text, Normalised::RemoveBlanks, AnchorNone);
}

Fw::AutoFocusPolicy Fw::translateAutoFocusPolicy(std::string_view text)
{
    static constexpr std::pair<std::string_view, AutoFocusPolicy> words[] = {
        {"first", AutoFocusFirst},
        {"last", AutoFocusLast},
    };
    return translate(words, text, Normalised::TrimBlanks, AutoFocusNone);
}

Fw::AlignmentFlag Fw::translateCssAlignment(std::string_view text)
{
    static constexpr std::pair<std::string_view, AlignmentFlag> words[] = {
        {"auto", AlignNone},
        {"", AlignNone},
        {"top-left", AlignTopLeft},
        {"top-right", AlignTopRight},
        {"bottom-left", AlignBottomLeft},
        {"bottom-right", AlignBottomRight},
        {"left-center", AlignLeftCenter},
        {"center-left", AlignLeftCenter},
        {"right-center", AlignRightCenter},
        {"center-right", AlignRightCenter},
        {"top-center", AlignTopCenter},
        {"center-top", AlignTopCenter},
        {"bottom-center", AlignBottomCenter},
        {"center-bottom", AlignBottomCenter},
        {"center", AlignCenter},
        {"middle", AlignCenter},
    };
    // With blanks kept, " center" matches nothing and gives AlignTopLeft.
    return translate(words, text, Normalised::KeepBlanks, AlignTopLeft);
}

Fw::WidgetState Fw::translateState(std::string_view text)
{
    static constexpr std::pair<std::string_view, WidgetState> words[] = {
        {"active", ActiveState},     {"focus", FocusState},       {"hover", HoverState},
        {"pressed", PressedState},   {"disabled", DisabledState}, {"checked", CheckedState},
        {"on", OnState},             {"first", FirstState},       {"middle", MiddleState},
        {"last", LastState},         {"alternate", AlternateState}, {"dragging", DraggingState},
        {"hidden", HiddenState},     {"mobile", MobileState},
    };
    // UIWidget's hasState and setState both return false for InvalidState, so an unknown name
    // changes no state there.
    return translate(words, text, Normalised::TrimBlanks, InvalidState);
}
