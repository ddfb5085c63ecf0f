// Writes the synthetic game asset sets: the legacy one (a thing-definition
// file, a sprite file and a thing list), or with --catalogue the asset
// folder of the appearance catalogue (its list, asset hash, appearance and
// static-data files, sheets and a flags-only file).
//   kvn-asset-gen <folder> [name]
//   kvn-asset-gen --catalogue <folder>

#include <cstdio>
#include <exception>
#include <string>

#include "common/assetgen.h"
#include "common/assetgencatalogue.h"

int main(int argc, char** argv)
{
    const bool catalogue = argc >= 2 && std::string(argv[1]) == "--catalogue";
    if (argc < 2 || argc > 3 || (catalogue && argc != 3)) {
        std::fprintf(stderr, "usage: %s <folder> [name]\n       %s --catalogue <folder>\n", argv[0], argv[0]);
        return 2;
    }
    try {
        const auto files = catalogue ? assetgen::writeCatalogueSet(argv[2])
                                     : assetgen::writeSyntheticSet(argv[1], argc == 3 ? argv[2] : "things");
        for (const std::string& file : files)
            std::printf("%s\n", file.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvn-asset-gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
