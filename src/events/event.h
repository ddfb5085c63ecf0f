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
    // Event names are short: compared in place, without a call.
    bool hasName(const std::string& name) const
    {
        if (m_name.size() != name.size())
            return false;
        for (size_t i = 0; i < name.size(); ++i)
            if (m_name[i] != name[i])
                return false;
        return true;
    }

protected:
    // Calls a callback that stays set. A script may run the event again from
    // inside it, then cancel it: releases wait until the outermost run has
    // returned, so the function being called is never destroyed under it.
    void runCallback();
    void releaseCallback();

private:
    // A refused post is handed out with its callback released; an event
    // that ran and that no one holds is set up again for a later post.
    friend class EventDispatcher;
    void reuse(const std::string& name, std::function<void()>&& callback)
    {
        if (!hasName(name))
            m_name = name;
        // A spare's callback is already released: a swap moves the new one
        // in without the temporary a move assignment makes.
        m_callback.swap(callback);
        m_canceled = false;
        m_executed = false;
        m_runDepth = 0;
        m_releasePending = false;
    }

    // In this order the fields a post and a run touch share the first two
    // cache lines of the pool block with the shared count (events/eventpool.h).
    int m_runDepth{0};
    bool m_releasePending{false};

protected:
    bool m_canceled{false};
    bool m_executed{false};
    std::function<void()> m_callback;
    std::string m_name;
};

using EventPtr = std::shared_ptr<Event>;
