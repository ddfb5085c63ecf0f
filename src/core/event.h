#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lua/luaobject.h"

// A named callback handed to a dispatcher to run once on its polling thread.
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
    std::string m_name;
    std::function<void()> m_callback;
    bool m_canceled{false};
    bool m_executed{false};
    // Set while a callback that stays set runs, so that cancel() from
    // inside it does not destroy the function being called.
    bool m_running{false};
};

using EventPtr = std::shared_ptr<Event>;
