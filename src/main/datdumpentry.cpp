/*
 * Reports a finished or failed dump as an exit status and leaves the value empty otherwise, which
 * main takes as the sign to start the client.
 */
#include "main/datdumpentry.h"

#include <cstdio>
#include <exception>

#include "things/datdump.h"

std::optional<int> runDatDumpIfAsked([[maybe_unused]] std::vector<std::string>& args)
{
#ifdef FRAMEWORK_EDITOR
    try {
        const std::optional<DatDumpOptions> options = DatDump::parseArguments(args);
        if (!options)
            return std::nullopt;
        DatDump::run(*options);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
#else
    return std::nullopt;
#endif
}
