#pragma once

#include <functional>
#include <string>
#include <vector>

// The program's start and end written once: each step starts a subsystem or
// wires a provider between layers, and may say how it ends. Steps start in
// the order they were added and end in the reverse order, so whatever
// started after a step has ended before it does.
class StartupLedger
{
public:
    struct Step
    {
        std::string name;
        // Either may be empty: a step started elsewhere may still end here.
        std::function<void()> init;
        std::function<void()> terminate;
    };

    void add(Step step);
    // Starts every step not started yet, in order.
    void init();
    // Ends every started step, the last started first, and forgets them all.
    void terminate();

    // The names of the started steps, in the order they started.
    std::vector<std::string> startedSteps() const;

private:
    std::vector<Step> m_steps;
    size_t m_started{0};
};
