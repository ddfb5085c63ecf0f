#pragma once

// This test program's malloc, calloc, realloc and free are the C library's
// until blockAllocations(): from then on every call waits for ever, as it
// would on the lock of a thread that died inside malloc. Not in the
// sanitizer builds, whose runtimes own these functions.
bool allocationsCanBeBlocked();
void blockAllocations();
