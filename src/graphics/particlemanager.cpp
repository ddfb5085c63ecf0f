#include "graphics/particlemanager.h"

ParticleManager g_particles;
