// Writes the synthetic game asset set (a thing-definition file, a sprite
// file and a thing list) into a folder.
//   kvn-asset-gen <folder> [name]

#include <cstdio>
#include <exception>
#include <string>

#include "common/assetgen.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <folder> [name]\n", argv[0]);
        return 2;
    }
    try {
        for (const std::string& file : assetgen::writeSyntheticSet(argv[1], argc == 3 ? argv[2] : "things"))
            std::printf("%s\n", file.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvn-asset-gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
