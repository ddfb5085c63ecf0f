/*
 * Runs, renames and cancels an event; a release asked for while the callback runs is only noted,
 * and the end of the outermost run carries it out.
 */
#include "events/event.h"

#include <utility>

Event::Event(std::string name, std::function<void()> callback) :
    m_callback(std::move(callback)), m_name(std::move(name)) {}

Event::~Event() = default;

void Event::execute() { executePlain(); }

void Event::rename(const std::string& name) { m_name = name; }

void Event::cancel()
{
    m_canceled = true;
    releaseCallback();
}

void Event::releaseCallback()
{
    if (m_runDepth > 0)
        m_releasePending = true;
    else
        m_callback = nullptr;
}

void Event::runCallback()
{
    struct RunScope
    {
        Event& event;
        explicit RunScope(Event& e) : event(e) { ++event.m_runDepth; }
        ~RunScope()
        {
            // In a destructor, so it also happens when the callback throws; a nested run that
            // leaves the depth at 1 releases nothing.
            if (--event.m_runDepth == 0 && event.m_releasePending) {
                event.m_releasePending = false;
                event.m_callback = nullptr;
            }
        }
    } scope(*this);
    m_callback();
}
