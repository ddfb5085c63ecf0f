/*
 * Checks a direction against a table's size and logs a refusal, so that callers skip the write.
 */
#include "world/diroffsets.h"

#include "core/logger.h"

bool isTableDirection(const char* operation, uint8_t direction, size_t count)
{
    if (direction < count)
        return true;
    g_logger.error("{}: direction {} is not one of the {} directions.", operation, static_cast<int>(direction), count);
    return false;
}
