/*
 * Keeps two installed function pointers and calls them anew on every request, caching no value.
 */
#include "net/gamewiresource.h"

#include <atomic>

namespace {

std::atomic<gamewire::ClientVersionSource> s_clientVersion{nullptr};
std::atomic<gamewire::WorldNameSource> s_worldName{nullptr};

}

void gamewire::setSources(ClientVersionSource clientVersion, WorldNameSource worldName)
{
    s_clientVersion.store(clientVersion, std::memory_order_relaxed);
    s_worldName.store(worldName, std::memory_order_relaxed);
}

uint16_t gamewire::clientVersion()
{
    // Loaded once, so that the pointer tested is also the one called, even if setSources() runs in
    // between.
    const ClientVersionSource source = s_clientVersion.load(std::memory_order_relaxed);
    return source ? source() : 0;
}

std::string gamewire::worldName()
{
    const WorldNameSource source = s_worldName.load(std::memory_order_relaxed);
    return source ? source() : std::string();
}
