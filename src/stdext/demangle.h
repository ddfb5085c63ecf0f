#pragma once

// Readable type names for the Lua binding and its error messages.

#include <string>
#include <typeinfo>

namespace stdext {

// The readable form of a run-time type name, at most 1023 characters, in a
// buffer of the calling thread that the next call on that thread reuses; a
// name that is readable already comes back unchanged.
const char* demangleName(const char* name);

// The readable name, with a leading "class " or "struct " where the compiler
// gives one (g++ gives none).
template<typename T>
std::string demangleType()
{
    return demangleName(typeid(T).name());
}

// The bare qualified class name, such as "UIWidget".
std::string demangleClassName(const char* name);

template<typename T>
std::string demangleClass()
{
    return demangleClassName(typeid(T).name());
}

} // namespace stdext
