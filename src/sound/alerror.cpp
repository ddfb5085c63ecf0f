/*
 * Reads OpenAL's pending error and its error texts, checking for a current context first because
 * both calls depend on one.
 */
#include "sound/alerror.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace sound {

std::string alErrorText(int error)
{
    if (!alcGetCurrentContext())
        return "no current audio context";
    const ALchar* text = alGetString(error);
    return text ? text : "unknown audio error";
}

int takeAlError()
{
    if (!alcGetCurrentContext())
        return AL_INVALID_OPERATION;
    return alGetError();
}

} // namespace sound
