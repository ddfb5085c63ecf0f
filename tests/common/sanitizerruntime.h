#pragma once

#include <filesystem>
#include <string>

// Sanitizer builds: the path of the sanitizer runtime ("" in other builds),
// and Mesa's software driver installed beside a library ("" when it is not
// there).
std::string sanitizerRuntime();
std::filesystem::path softwareDriverBeside(const std::filesystem::path& library);
