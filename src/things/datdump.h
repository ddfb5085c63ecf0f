#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class ThingType;

struct DatDumpOptions
{
    std::string datPath;
    std::string outputPath;
    int32_t clientVersion{0};
    bool compact{false};
};

// Loads one thing-definition file without starting the client and writes
// every thing type it holds as one JSON document, to standard output or a
// file. The options belong to editor builds.
class DatDump
{
public:
    // Takes the dump options out of the arguments (program name first);
    // nothing when "--dump-dat-to-json" is not among them. Throws for a
    // missing value, a version that is no number, or another argument.
    static std::optional<DatDumpOptions> parseArguments(std::vector<std::string>& args);
    // Throws on every failure, after ending what it started.
    static bool run(const DatDumpOptions& options);

    static nlohmann::ordered_json thingToJson(const ThingType& type, int category, uint16_t id);
    static void writeFlag(nlohmann::ordered_json& flags, const char* key, int attr, uint64_t value);
    static std::string categoryName(int category);
};
