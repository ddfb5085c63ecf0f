/*
 * Forward-declares the widget, manager, layout and anchor classes and names shared pointers to
 * several of them, so that headers can pass them around without the full definitions, which are
 * needed only where an object is made or used.
 */
#pragma once

#include <memory>
#include <vector>

class UIWidget;
class UIManager;
class UILayout;
class UIBoxLayout;
class UIVerticalLayout;
class UIHorizontalLayout;
class UIGridLayout;
class UIFlexLayout;
class UITableLayout;
class UIAnchorLayout;
class UIAnchor;
class UIAnchorGroup;

using UIWidgetPtr = std::shared_ptr<UIWidget>;
using UIWidgetList = std::vector<UIWidgetPtr>;
using UILayoutPtr = std::shared_ptr<UILayout>;
using UIBoxLayoutPtr = std::shared_ptr<UIBoxLayout>;
using UIVerticalLayoutPtr = std::shared_ptr<UIVerticalLayout>;
using UIHorizontalLayoutPtr = std::shared_ptr<UIHorizontalLayout>;
using UIGridLayoutPtr = std::shared_ptr<UIGridLayout>;
using UIAnchorLayoutPtr = std::shared_ptr<UIAnchorLayout>;
using UIAnchorPtr = std::shared_ptr<UIAnchor>;
using UIAnchorGroupPtr = std::shared_ptr<UIAnchorGroup>;
