#include "app/startupledger.h"

#include <utility>

void StartupLedger::add(Step step) { m_steps.push_back(std::move(step)); }

void StartupLedger::init()
{
    while (m_started < m_steps.size()) {
        // A copy: a step may add steps, which moves the list.
        const std::function<void()> init = m_steps[m_started].init;
        if (init)
            init();
        // Only a step whose start returned is ended.
        ++m_started;
    }
}

void StartupLedger::terminate()
{
    while (m_started > 0) {
        const std::function<void()> terminate = m_steps[--m_started].terminate;
        if (terminate)
            terminate();
    }
    m_steps.clear();
}

std::vector<std::string> StartupLedger::startedSteps() const
{
    std::vector<std::string> names;
    for (size_t i = 0; i < m_started; ++i)
        names.push_back(m_steps[i].name);
    return names;
}
