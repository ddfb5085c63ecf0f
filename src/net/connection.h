#pragma once

// The game connections share one I/O context that the logic thread runs
// between its other work.
class Connection
{
public:
    // Runs the ready completion handlers on the calling thread and returns.
    static void poll();
    // Stops the shared context and forgets every live connection.
    static void terminate();
};
