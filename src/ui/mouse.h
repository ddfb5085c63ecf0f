#pragma once

#include <deque>
#include <string>
#include <unordered_map>

#include "platform/inputevent.h"
#include "stdext/geometry.h"

// Named image cursors and the stack of pushed ones, so that a widget can
// push a cursor while hovered and pop it when left. The window makes and
// shows the cursors; this keeps their names. Logic thread only.
class Mouse
{
public:
    // A KZML file (extension "kzml" when it has none) whose node "Cursors"
    // holds one child per cursor: the tag names it, "image" (relative to
    // the file) and "hot-spot" give it. A cursor named "default" becomes
    // the window's cursor afterwards. A failure is logged; cursors added
    // before it stay.
    void loadCursors(const std::string& file);
    // Forgets every name and the stack; the window's terminate frees the
    // cursors they name.
    void terminate();
    // An image cursor under a name; a name already there is replaced.
    void addCursor(const std::string& name, const std::string& file, const Point& hotSpot);
    // Shows the named cursor and pushes it; false for an unknown name.
    bool pushCursor(const std::string& name);
    // Takes the named cursor's top-most entry (any name it does not know,
    // or "", takes the top) off the stack and shows what is then on top,
    // else "default", else the window's own arrow.
    void popCursor(const std::string& name);
    bool isCursorChanged() const { return !m_cursorStack.empty(); }
    // -1 for an unknown name.
    int getCursorId(const std::string& name) const;
    void setUseNativeCursor(bool use) { m_useNativeCursor = use; }
    bool isUsingNativeCursor() const { return m_useNativeCursor; }
    // For button 0 (no button), whether any button is down.
    bool isPressed(Fw::MouseButton button) const;
    // Shows the top of the stack, else "default", else the window's arrow:
    // what a system cursor shown for a while gives way to.
    void showTop();

private:

    std::unordered_map<std::string, int> m_cursors;
    std::deque<int> m_cursorStack;
    bool m_useNativeCursor{false};
};

extern Mouse& g_mouse;
