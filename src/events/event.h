#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lua/luaobject.h"

class EventDispatcher;

// A named callback handed to a dispatcher to run once on its polling thread.
// The dispatcher may reuse an event that has run once no handle (EventPtr)
// is left: keep a handle, not a weak pointer, to an event you look at later.
class Event : public LuaObject
{
public:
    Event(std::string name, std::function<void()> callback);
    ~Event() override;

    virtual void execute();
    void cancel();

    bool isCanceled() const { return m_canceled; }
    bool isExecuted() const { return m_executed; }
    const std::string& getName() const { return m_name; }

protected:
    // Calls a callback that stays set. A script may run the event again from
    // inside it, then cancel it: releases wait until the outermost run has
    // returned, so the function being called is never destroyed under it.
    void runCallback();
    void releaseCallback();

    std::string m_name;
    std::function<void()> m_callback;
    bool m_canceled{false};
    bool m_executed{false};

private:
    // A refused post is handed out with its callback released; an event
    // that ran and that no one holds is set up again for a later post.
    friend class EventDispatcher;
    void reuse(const std::string& name, std::function<void()> callback);

    int m_runDepth{0};
    bool m_releasePending{false};
};

using EventPtr = std::shared_ptr<Event>;
