#pragma once

#include <memory>
#include <vector>

class UIWidget;
class UIManager;

using UIWidgetPtr = std::shared_ptr<UIWidget>;
using UIWidgetList = std::vector<UIWidgetPtr>;
