#pragma once

#include <functional>
#include <utility>

// A widget whose layout handler runs a step once, as a module's
// "onLayoutUpdate" would.
template<class Widget>
class LayoutHandler : public Widget
{
public:
    std::function<void()> onLayout;

    void onLayoutUpdate() override
    {
        Widget::onLayoutUpdate();
        if (onLayout)
            std::exchange(onLayout, nullptr)();
    }
};
