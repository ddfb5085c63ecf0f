#include "ui/uitranslator.h"

#include <string>
#include <utility>

#include "stdext/string.h"

Fw::WidgetState Fw::translateState(std::string_view name)
{
    static constexpr std::pair<std::string_view, WidgetState> states[] = {
        {"active", ActiveState},     {"focus", FocusState},       {"hover", HoverState},
        {"pressed", PressedState},   {"disabled", DisabledState}, {"checked", CheckedState},
        {"on", OnState},             {"first", FirstState},       {"middle", MiddleState},
        {"last", LastState},         {"alternate", AlternateState}, {"dragging", DraggingState},
        {"hidden", HiddenState},     {"mobile", MobileState},
    };
    const std::string key = stdext::tolower(stdext::trimmed(name));
    for (const auto& [text, state] : states)
        if (text == key)
            return state;
    return InvalidState;
}

Fw::AutoFocusPolicy Fw::translateAutoFocusPolicy(std::string_view name)
{
    const std::string key = stdext::tolower(stdext::trimmed(name));
    if (key == "first")
        return AutoFocusFirst;
    if (key == "last")
        return AutoFocusLast;
    return AutoFocusNone;
}
