#pragma once

#include <string_view>

// The built-in GLSL pieces. A main piece declares a function that a second
// piece defines; a whole shader is the main piece followed by the second.
namespace shadersources {

extern const std::string_view POSITION_VERTEX;
extern const std::string_view TEXCOORD_MAIN_VERTEX;
extern const std::string_view PLAIN_MAIN_VERTEX;
extern const std::string_view OPACITY_MAIN_FRAGMENT;
extern const std::string_view TEXTURED_PIXEL_FRAGMENT;
extern const std::string_view SOLID_PIXEL_FRAGMENT;
extern const std::string_view MASKED_PIXEL_FRAGMENT;
extern const std::string_view PLAIN_VERTEX;
extern const std::string_view PLAIN_FRAGMENT;

} // namespace shadersources
