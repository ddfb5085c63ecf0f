#pragma once

#include <string_view>

// The built-in GLSL pieces. A main piece declares a function that a second
// piece defines; a whole shader is the main piece followed by the second.
namespace shadersources {

extern const std::string_view PositionVertex;
extern const std::string_view TexcoordMainVertex;
extern const std::string_view PaintMainVertex;
extern const std::string_view ColorMainVertex;
extern const std::string_view OpacityMainFragment;
extern const std::string_view PaintPixelFragment;
extern const std::string_view SolidColorFragment;
extern const std::string_view MaskedPixelFragment;
extern const std::string_view PlainVertex;
extern const std::string_view PlainFragment;

} // namespace shadersources
