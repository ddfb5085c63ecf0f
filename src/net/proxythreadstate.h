#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "net/proxymanager.h"

// What only the proxy thread touches: the running proxies (which this set
// keeps alive) and the started sessions by id.
struct ProxyManager::ThreadState
{
    std::set<std::shared_ptr<Proxy>> runningProxies;
    std::map<uint32_t, std::weak_ptr<Session>> sessionsById;
};

namespace proxythread {

// Sent in every ping; fixed at start-up.
uint32_t clientInstanceId();
// The low 32 bits of the steady clock's nanoseconds.
uint32_t clockId();

} // namespace proxythread
