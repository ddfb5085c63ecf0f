#include "net/proxymanager.h"

ProxyManager g_proxy;
