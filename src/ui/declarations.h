#pragma once

#include <memory>

class UIWidget;
class UIManager;

using UIWidgetPtr = std::shared_ptr<UIWidget>;
