#include "common/sanitizerruntime.h"

#include <link.h>

namespace {

// The path of a loaded library whose file name starts with the given stem,
// or "" when none is loaded.
std::string loadedLibrary(const char* stem)
{
    struct Search { const char* stem; std::string path; } search{stem, {}};
    dl_iterate_phdr([](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        const std::string file = name.substr(name.rfind('/') + 1);
        if (file.rfind(s->stem, 0) != 0)
            return 0;
        s->path = name;
        return 1;
    }, &search);
    return search.path;
}

} // namespace

std::filesystem::path softwareDriverBeside(const std::filesystem::path& library)
{
    const std::filesystem::path driver = library.parent_path() / "dri" / "swrast_dri.so";
    return std::filesystem::exists(driver) ? driver : std::filesystem::path();
}

std::string sanitizerRuntime() { return loadedLibrary("libasan.so"); }
