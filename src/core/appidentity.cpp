/*
 * Holds the one AppIdentity object that g_appIdentity refers to everywhere.
 */
#include "core/appidentity.h"

#include "core/global.h"

namespace
{
    Global<AppIdentity> s_appIdentity;
}

constinit AppIdentity& g_appIdentity = s_appIdentity.object;
