#include "main/usage.h"

#include <algorithm>

bool isHelpRequested(const std::vector<std::string>& args)
{
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "/?"; });
}

std::string usageText(const std::string& programPath)
{
    return "Usage: " + programPath +
           " [options]\n"
           "\n"
           "General options:\n"
           "  --help, -h, /?              Show this help message and exit\n"
           "  --encrypt <password>        Encrypt assets (requires ENABLE_ENCRYPTION == 1 && ENABLE_ENCRYPTION_BUILDER == 1 build)\n"
           "\n"
           "DAT debugging:\n"
           "  --dump-dat-to-json=<path|ver> Dump the specified Morva DAT file or version as JSON (requires FRAMEWORK_EDITOR build)\n"
           "    --dump-dat-output=<path>    Write JSON to file instead of stdout\n"
           "    --dump-dat-compact          Emit compact (single-line) JSON\n";
}
