#include "ui/uitranslator.h"

#include <string>
#include <utility>

#include "stdext/string.h"

namespace
{
    template<typename T, size_t N>
    T lookUp(const std::pair<std::string_view, T> (&words)[N], std::string_view key, T fallback)
    {
        for (const auto& [word, value] : words)
            if (word == key)
                return value;
        return fallback;
    }

    std::string lowerWithoutBlanks(std::string_view text)
    {
        std::string key = stdext::tolower(text);
        stdext::remove_whitespace(key);
        return key;
    }

    std::string lowerTrimmed(std::string_view text) { return stdext::tolower(std::string_view(stdext::trimmed(text))); }
} // namespace

Fw::AlignmentFlag Fw::translateAlignment(std::string_view text)
{
    static constexpr std::pair<std::string_view, AlignmentFlag> words[] = {
        {"topleft", AlignTopLeft},   {"topright", AlignTopRight}, {"bottomleft", AlignBottomLeft},
        {"bottomright", AlignBottomRight}, {"left", AlignLeftCenter}, {"right", AlignRightCenter},
        {"top", AlignTopCenter},     {"bottom", AlignBottomCenter}, {"center", AlignCenter},
    };
    return lookUp(words, lowerWithoutBlanks(text), AlignNone);
}

Fw::AnchorEdge Fw::translateAnchorEdge(std::string_view text)
{
    static constexpr std::pair<std::string_view, AnchorEdge> words[] = {
        {"top", AnchorTop},   {"bottom", AnchorBottom}, {"left", AnchorLeft}, {"right", AnchorRight},
        {"verticalcenter", AnchorVerticalCenter},       {"horizontalcenter", AnchorHorizontalCenter},
    };
    return lookUp(words, lowerWithoutBlanks(text), AnchorNone);
}

Fw::AutoFocusPolicy Fw::translateAutoFocusPolicy(std::string_view text)
{
    static constexpr std::pair<std::string_view, AutoFocusPolicy> words[] = {
        {"first", AutoFocusFirst},
        {"last", AutoFocusLast},
    };
    return lookUp(words, lowerTrimmed(text), AutoFocusNone);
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
    return lookUp(words, stdext::tolower(text), AlignTopLeft);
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
    return lookUp(words, lowerTrimmed(text), InvalidState);
}
