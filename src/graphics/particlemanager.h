#pragma once

// The running particle effects; logic thread. No effect type exists yet,
// so there is nothing to update or to clear.
class ParticleManager
{
public:
    // Once per logic turn.
    void poll() {}
    void terminate() {}
};

extern ParticleManager& g_particles;
