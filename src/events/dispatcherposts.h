#pragma once

// Has the logger and the Lua state hand what other threads give them to the
// logic thread as events of g_dispatcher: the layers below cannot reach the
// dispatcher themselves. g_dispatcher.init() calls it.
void installDispatcherPosts();
