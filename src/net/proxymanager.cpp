#include "net/proxymanager.h"

#include "core/global.h"

namespace
{
    Global<ProxyManager> s_proxy;
}

constinit ProxyManager& g_proxy = s_proxy.object;
