/*
 * Keeps a table from cursor names to window cursor ids and a stack of the ids being shown.
 * loadCursors() fills the table through addCursor(); pushCursor() and popCursor() look names up in
 * it and change the stack, and showTop() brings the window in line with what remains. An id of -1
 * stands for an unknown name throughout.
 */
#include "ui/mouse.h"

#include <algorithm>
#include <exception>

#include "core/global.h"
#include "core/logger.h"
#include "kzml/kzmldocument.h"
#include "kzml/kzmlnode.h"
#include "platform/platformwindow.h"
#include "resources/resourcemanager.h"
#include "stdext/string.h"

namespace {
Global<Mouse> s_mouse;
}

// The reference is bound during constant initialisation, so using it does not depend on the order
// in which source files run their initialisers.
constinit Mouse& g_mouse = s_mouse.object;

void Mouse::loadCursors(const std::string& file)
{
    try {
        const KZMLDocumentPtr document = KZMLDocument::parse(ResourceManager::guessFilePath(file, "kzml"));
        const KZMLNodePtr cursors = document->at("Cursors");
        for (const KZMLNodePtr& cursor : cursors->children()) {
            const Point hotSpot = cursor->valueAt<Point>("hot-spot");
            const std::string image = stdext::resolve_path(cursor->valueAt<std::string>("image"), cursor->source());
            addCursor(std::string(cursor->tag()), image, hotSpot);
        }
        if (const int id = getCursorId("default"); id >= 0)
            g_window.setMouseCursor(id);
    } catch (const std::exception& e) {
        g_logger.error("unable to load cursors file: {}", e.what());
    }
}

void Mouse::terminate()
{
    m_cursors.clear();
    m_cursorStack.clear();
}

void Mouse::addCursor(const std::string& name, const std::string& file, const Point& hotSpot)
{
    const int id = g_window.loadMouseCursor(file, hotSpot);
    if (id < 0) {
        g_logger.error("unable to load cursor {}", name);
        return;
    }
    // The stack holds ids rather than names, so entries pushed before a name was replaced keep the
    // earlier id.
    m_cursors[name] = id;
}

bool Mouse::pushCursor(const std::string& name)
{
    const int id = getCursorId(name);
    if (id < 0)
        return false;
    g_window.setMouseCursor(id);
    m_cursorStack.push_back(id);
    return true;
}

void Mouse::popCursor(const std::string& name)
{
    if (m_cursorStack.empty())
        return;
    const int id = name.empty() ? -1 : getCursorId(name);
    if (id >= 0) {
        const auto last = std::find(m_cursorStack.rbegin(), m_cursorStack.rend(), id);
        // A known name that is not on the stack changes nothing, not even the cursor shown.
        if (last == m_cursorStack.rend())
            return;
        // A reverse iterator's base() lies one element further on, hence the step before
        // converting. With 3, 5, 3, 7 on the stack, popping id 3 removes the second 3 and leaves
        // 3, 5, 7.
        m_cursorStack.erase(std::next(last).base());
    } else {
        m_cursorStack.pop_back();
    }
    showTop();
}

void Mouse::showTop()
{
    if (!m_cursorStack.empty())
        g_window.setMouseCursor(m_cursorStack.back());
    else if (const int id = getCursorId("default"); id >= 0)
        g_window.setMouseCursor(id);
    else
        g_window.restoreMouseCursor();
}

int Mouse::getCursorId(const std::string& name) const
{
    const auto it = m_cursors.find(name);
    return it == m_cursors.end() ? -1 : it->second;
}

bool Mouse::isPressed(Fw::MouseButton button) const
{
    return g_window.isMouseButtonPressed(button);
}
