#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lua/luaobject.h"
#include "stdext/geometry.h"
#include "ui/declarations.h"

// A node of the widget tree. Only what the tree's owner and the statistics
// need so far: an id, where it was made, a rectangle and the children.
class UIWidget : public LuaObject
{
public:
    UIWidget();
    ~UIWidget() override;

    std::string getId() const { return m_id; }
    void setId(std::string id) { m_id = std::move(id); }
    std::string getSource() const { return m_source; }
    void setSource(std::string source) { m_source = std::move(source); }

    const Rect& getRect() const { return m_rect; }
    void setRect(const Rect& rect) { m_rect = rect; }

    const std::vector<UIWidgetPtr>& getChildren() const { return m_children; }
    void addChild(const UIWidgetPtr& child) { m_children.push_back(child); }
    void destroyChildren() { m_children.clear(); }

    bool isStatsMarked() const { return m_statsMarked; }
    void setStatsMarked(bool marked) { m_statsMarked = marked; }

private:
    std::string m_id;
    std::string m_source;
    Rect m_rect;
    std::vector<UIWidgetPtr> m_children;
    bool m_statsMarked{false};
};
