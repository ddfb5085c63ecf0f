/*
 * Answers whether help was asked for and builds two texts for the start of the program, the usage
 * and the hint about work directories. Nothing is printed here: main writes the usage to standard
 * output and passes the hint to the fatal log message.
 */
#include "main/usage.h"

#include <algorithm>

#include "core/appidentity.h"

bool isHelpRequested(const std::vector<std::string>& args)
{
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "/?"; });
}

std::string usageText(const std::string& programPath)
{
    // An empty programPath is allowed and just leaves two spaces between "Usage:" and "[options]".
    return "Usage: " + programPath +
           " [options]\n"
           "\n"
           "Starts the client in its work directory, the first of these folders that\n"
           "holds init.lua: the current one, the program's, its game_data/, the one\n"
           "above it and ../share/" + std::string(AppIdentity::DefaultCompactName) +
           "/ beside it. To run another work directory,\n"
           "start the client from inside it.\n"
           "\n"
           "General options:\n"
           "  --help, -h, /?              Show this help message and exit\n"
           "  --encrypt <password>        Encrypt assets (not in this build: has no effect)\n"
           "\n"
           "DAT debugging:\n"
           "  --dump-dat-to-json=<path|ver> Dump the specified Morva DAT file or version as JSON (requires FRAMEWORK_EDITOR build)\n"
           "    --dump-dat-output=<path>    Write JSON to file instead of stdout\n"
           "    --dump-dat-compact          Emit compact (single-line) JSON\n";
}

std::string workDirHint(const std::vector<std::string>& candidates)
{
    // Candidates "/a" and "/b" add "\n  /a\n  /b"; an empty list leaves the heading sentence
    // alone.
    std::string hint = "A work directory is a folder that holds init.lua; none of these does:";
    for (const std::string& dir : candidates)
        hint += "\n  " + dir;
    return hint;
}
