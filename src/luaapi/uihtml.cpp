/*
 * Adds the HTML side of widgets to the UIWidget class in Lua: display type, placement, HTML
 * identity and margins. Display travels as an integer and placement as text, so their setters
 * convert and check the value before calling the widget; the other rows are direct member
 * bindings.
 */
#include <string>
#include <string_view>

#include "luaapi/arearegistrations.h"

#include "lua/luabinder.h"
#include "luaapi/objectmember.h"
#include "stdext/string.h"
#include "ui/uiwidget.h"

namespace
{
    // "top-left" 5 ... "center" 48; "auto", empty and anything else 0.
    int translatePlacement(std::string_view text)
    {
        struct Word
        {
            std::string_view text;
            int placement;
        };
        // The side-and-center words are listed in both orders with one value, so "left-center" and
        // "center-left" both give AlignLeftCenter. Corners have one spelling: "left-top" is not
        // found and gives 0.
        static constexpr Word Words[] = {
            {"top-left", Fw::AlignTopLeft},        {"top-right", Fw::AlignTopRight},
            {"bottom-left", Fw::AlignBottomLeft},  {"bottom-right", Fw::AlignBottomRight},
            {"left-center", Fw::AlignLeftCenter},  {"center-left", Fw::AlignLeftCenter},
            {"right-center", Fw::AlignRightCenter}, {"center-right", Fw::AlignRightCenter},
            {"top-center", Fw::AlignTopCenter},    {"center-top", Fw::AlignTopCenter},
            {"bottom-center", Fw::AlignBottomCenter}, {"center-bottom", Fw::AlignBottomCenter},
            {"center", Fw::AlignCenter},
        };
        // The comparison is exact, so the caller has to trim and lower the text first.
        for (const Word& word : Words)
            if (word.text == text)
                return word.placement;
        return 0;
    }
}

void luaapi::registerUiHtmlLuaApi()
{
    // Rows written as lambdas use w at once and are wrapped in objectMember, which stops a nil
    // object before the body runs. A new lambda row needs the same wrapper.
    g_lua.bindClassFunctions<UIWidget>({
        {"setDisplay", objectMember([](const UIWidgetPtr& w, int display) {
             // Checked before the cast, so a number outside the enum never reaches the widget: -1
             // leaves the display as it was, without an error. Inherit is the upper bound, so a
             // display type placed after it would be refused.
             if (display >= 0 && display <= static_cast<int>(DisplayType::Inherit))
                 w->setDisplay(static_cast<DisplayType>(display));
         })},
        {"getDisplay", objectMember([](const UIWidgetPtr& w) { return static_cast<int>(w->getDisplay()); })},
        {"setPlacement", objectMember([](const UIWidgetPtr& w, const std::string& text) {
             // " Center-Left " becomes "center-left" and then AlignLeftCenter. The prepared text
             // lives until the end of this statement, long enough for the string_view parameter.
             w->setPlacement(translatePlacement(stdext::tolower(stdext::trimmed(text))));
         })},
        {"getPlacement", &UIWidget::getPlacement},
        {"getHtmlId", &UIWidget::getHtmlId},
        {"isOnHtml", &UIWidget::isOnHtml},
        {"setMargin", &UIWidget::setMargin},
        {"setMarginHorizontal", &UIWidget::setMarginHorizontal},
        {"setMarginVertical", &UIWidget::setMarginVertical},
    });
}
