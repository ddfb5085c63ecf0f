// UIWidget's Lua rows that exist only to be bound: small accessors of the
// widget's state, and the HTML condition and edge offsets.

#include "luaapi/arearegistrations.h"

#include "lua/luabinder.h"
#include "lua/luageometrycasts.h"
#include "luaapi/objectmember.h"
#include "ui/uiwidget.h"

namespace
{
    // The state is a template argument, so an instance such as hasWidgetState<Fw::LastState> is an
    // ordinary function with the widget as its sole parameter, and its address can be given to
    // objectMember. The widget must not be null.
    template<Fw::WidgetState State>
    bool hasWidgetState(const UIWidgetPtr& widget)
    {
        return widget->hasState(State);
    }

    // Turns one edge name into a function of widget and pixels, so four Lua setters share
    // setEdgeOffset.
    template<const char* Edge>
    void setEdge(const UIWidgetPtr& widget, int pixels)
    {
        widget->setEdgeOffset(Edge, pixels);
    }

    // These are named arrays because a string literal cannot be a template argument; an array with
    // static storage can.
    constexpr char Top[] = "top";
    constexpr char Right[] = "right";
    constexpr char Bottom[] = "bottom";
    constexpr char Left[] = "left";
}

void luaapi::registerUiWidgetAccessorsLuaApi()
{
    g_lua.bindClassFunctions<UIWidget>({
        {"setWidgetId", &UIWidget::setId},
        {"recursiveGetChildrenByMarginPos", &UIWidget::recursiveGetChildrenByMarginPos},
        {"hasChildren", objectMember([](const UIWidgetPtr& w) { return w->getChildCount() > 0; })},
        {"getReverseChildren", objectMember([](const UIWidgetPtr& w) {
             // Held in one variable so that both iterators below come from the same container.
             const auto& children = w->getChildren();
             // Builds a new list, leaving the widget's own order alone: children A, B, C come back
             // as C, B, A.
             return UIWidgetList(children.rbegin(), children.rend());
         })},
        {"setWidth", &UIWidget::setWidth},
        {"setHeight", &UIWidget::setHeight},
        {"getCenter", objectMember([](const UIWidgetPtr& w) {
             const Rect& rect = w->getRect();
             // The midpoint keeps the coordinates of the widget's rect: left 10, right 30, top 4
             // and bottom 8 give (20, 6).
             return Point((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2);
         })},
        {"getMinSize", objectMember([](const UIWidgetPtr& w) { return Size(w->getMinWidth(), w->getMinHeight()); })},
        {"getMaxSize", objectMember([](const UIWidgetPtr& w) { return Size(w->getMaxWidth(), w->getMaxHeight()); })},
        {"isFirst", objectMember(&hasWidgetState<Fw::FirstState>)},
        {"isMiddle", objectMember(&hasWidgetState<Fw::MiddleState>)},
        {"isLast", objectMember(&hasWidgetState<Fw::LastState>)},
        {"isAlternate", objectMember(&hasWidgetState<Fw::AlternateState>)},
        {"setPadding", &UIWidget::setPadding},
        {"setPaddingHorizontal", &UIWidget::setPaddingHorizontal},
        {"setPaddingVertical", &UIWidget::setPaddingVertical},
        {"setTop", objectMember(&setEdge<Top>)},
        {"setRight", objectMember(&setEdge<Right>)},
        {"setBottom", objectMember(&setEdge<Bottom>)},
        {"setLeft", objectMember(&setEdge<Left>)},
        {"setConditionIf", &UIWidget::setConditionIf},
        {"isEffectivelyVisible", &UIWidget::isEffectivelyVisible},
    });
}
