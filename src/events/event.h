#pragma once

#include <cstdint>
#include <cstring>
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
    // Event names are short: compared in place, without a call, a word at
    // a time (the first and the last word overlap when the size is not a
    // multiple of one).
    bool hasName(const std::string& name) const
    {
        const size_t size = name.size();
        if (m_name.size() != size)
            return false;
        const char* a = m_name.data();
        const char* b = name.data();
        if (size >= 8) {
            for (size_t i = 0; i + 8 < size; i += 8)
                if (word<uint64_t>(a + i) != word<uint64_t>(b + i))
                    return false;
            return word<uint64_t>(a + size - 8) == word<uint64_t>(b + size - 8);
        }
        if (size >= 4)
            return word<uint32_t>(a) == word<uint32_t>(b) && word<uint32_t>(a + size - 4) == word<uint32_t>(b + size - 4);
        for (size_t i = 0; i < size; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }

protected:
    template<typename Word>
    static Word word(const char* at)
    {
        Word value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }

    // Calls a callback that stays set. A script may run the event again from
    // inside it, then cancel it: releases wait until the outermost run has
    // returned, so the function being called is never destroyed under it.
    void runCallback();
    void releaseCallback();

private:
    // A refused post is handed out with its callback released; an event
    // that ran and that no one holds is set up again for a later post.
    friend class EventDispatcher;
    // execute() of a plain event, inline for the dispatcher's run of its queue.
    // The callback runs where it is: a run of the event from inside it finds
    // the depth raised and does nothing, and a cancel from inside leaves the
    // release to the end of the run, which releases it in any case, also
    // when the callback throws.
    void executePlain()
    {
        if (m_canceled || m_executed || m_runDepth != 0 || !m_callback) [[unlikely]]
            return;
        struct RunScope
        {
            Event& event;
            ~RunScope()
            {
                --event.m_runDepth;
                event.m_releasePending = false;
                event.m_callback = nullptr;
            }
        } scope{*this};
        ++m_runDepth;
        m_callback();
        m_executed = true;
    }
    // `defaultName` says the name is the dispatcher's one for events posted
    // without a name of their own: two events that both carry it are known
    // to share a name without reading either.
    void reuse(const std::string& name, bool defaultName)
    {
        if (!(defaultName && m_defaultName) && !hasName(name))
            rename(name);
        m_defaultName = defaultName;
        m_canceled = false;
        m_executed = false;
        // A plain event's run leaves its run depth and pending release as made.
    }
    // Out of line: the copy is rare, and inlined it costs the common path registers.
    [[gnu::noinline]] void rename(const std::string& name);
    bool hasNameOf(const Event& other) const { return (m_defaultName && other.m_defaultName) || hasName(other.m_name); }
    // The event's callback is released (a new or a reused event): a swap
    // moves the new one in without the temporary a move assignment makes.
    void setCallback(std::function<void()>&& callback) { m_callback.swap(callback); }

    // The state fills the end of LuaObject's last word, so that the event
    // and its shared count fill two cache lines of a pool block exactly
    // (events/eventpool.h). Nested runs come through the C stack, which
    // ends long before 65,535 of them.
    uint16_t m_runDepth{0};
    bool m_releasePending : 1 {false};
    bool m_defaultName : 1 {false};

protected:
    bool m_canceled : 1 {false};
    bool m_executed : 1 {false};
    std::function<void()> m_callback;
    std::string m_name;
};

using EventPtr = std::shared_ptr<Event>;
