/*
 * Fills one process-wide table of OpenAL effect functions by asking the library for each one by
 * name. Calls through g_efx need loadEfxFunctions to have run first.
 */
#include "sound/efxfunctions.h"

#include "core/global.h"
#include "core/logger.h"

namespace sound {

namespace
{
    constinit Global<EfxFunctions> s_efx;
}

constinit EfxFunctions& g_efx = s_efx.object;

namespace {

// F is deduced from the table entry, so the untyped address gets that entry's function type. A
// missing function is logged and loading goes on, so an entry must be checked for null before it
// is called.
template<typename F>
void load(F& entry, const char* name)
{
    entry = reinterpret_cast<F>(alGetProcAddress(name));
    if (!entry)
        g_logger.error("Failed to Load Proc Address during SoundEffect ctor for preset : {}", name);
}

} // namespace

void loadEfxFunctions()
{
// One name serves as both member and lookup text, so the two cannot differ: alEffecti becomes
// load(g_efx.alEffecti, "alEffecti").
#define KVN_LOAD_EFX(name) load(g_efx.name, #name)
    KVN_LOAD_EFX(alGenEffects);
    KVN_LOAD_EFX(alDeleteEffects);
    KVN_LOAD_EFX(alIsEffect);
    KVN_LOAD_EFX(alEffecti);
    KVN_LOAD_EFX(alEffectiv);
    KVN_LOAD_EFX(alEffectf);
    KVN_LOAD_EFX(alEffectfv);
    KVN_LOAD_EFX(alGetEffecti);
    KVN_LOAD_EFX(alGetEffectiv);
    KVN_LOAD_EFX(alGetEffectf);
    KVN_LOAD_EFX(alGetEffectfv);
    KVN_LOAD_EFX(alGenAuxiliaryEffectSlots);
    KVN_LOAD_EFX(alDeleteAuxiliaryEffectSlots);
    KVN_LOAD_EFX(alIsAuxiliaryEffectSlot);
    KVN_LOAD_EFX(alAuxiliaryEffectSloti);
    KVN_LOAD_EFX(alAuxiliaryEffectSlotiv);
    KVN_LOAD_EFX(alAuxiliaryEffectSlotf);
    KVN_LOAD_EFX(alAuxiliaryEffectSlotfv);
    KVN_LOAD_EFX(alGetAuxiliaryEffectSloti);
    KVN_LOAD_EFX(alGetAuxiliaryEffectSlotiv);
    KVN_LOAD_EFX(alGetAuxiliaryEffectSlotf);
    KVN_LOAD_EFX(alGetAuxiliaryEffectSlotfv);
#undef KVN_LOAD_EFX
}

} // namespace sound
