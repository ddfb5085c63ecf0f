#include "graphics/shadersources.h"

namespace shadersources {

const std::string_view PositionVertex = R"(
attribute highp vec2 a_Vertex;
uniform highp mat3 u_TransformMatrix;
uniform highp mat3 u_ProjectionMatrix;
highp vec4 calculatePosition()
{
    return vec4(u_ProjectionMatrix * u_TransformMatrix * vec3(a_Vertex.xy, 1.0), 1.0);
}
)";

const std::string_view TexcoordMainVertex = R"(
attribute highp vec2 a_TexCoord;
uniform highp mat3 u_TextureMatrix;
varying highp vec2 v_TexCoord;
highp vec4 calculatePosition();
void main()
{
    gl_Position = calculatePosition();
    v_TexCoord = (u_TextureMatrix * vec3(a_TexCoord, 1.0)).xy;
}
)";

// The textured program's vertex piece: the colour comes with each vertex
// (one value for a whole draw, or an array for a run of draws of many
// colours without an upload between them) and, with the flag that tells a
// fill from a textured draw, goes to the pixels through varyings: Mesa's
// software rasteriser fills triangles of a fragment shader that only reads
// uniforms on a fast path that takes the wrong uniform (a projection column).
const std::string_view PaintMainVertex = R"(
attribute highp vec2 a_TexCoord;
attribute lowp vec4 a_Color;
attribute lowp float a_Solid;
uniform highp mat3 u_TextureMatrix;
varying highp vec2 v_TexCoord;
varying lowp vec4 v_Color;
varying lowp float v_Solid;
highp vec4 calculatePosition();
void main()
{
    gl_Position = calculatePosition();
    v_TexCoord = (u_TextureMatrix * vec3(a_TexCoord, 1.0)).xy;
    v_Color = a_Color;
    v_Solid = a_Solid;
}
)";

// The fill program's vertex piece: the colour comes with each vertex too.
const std::string_view ColorMainVertex = R"(
attribute lowp vec4 a_Color;
uniform lowp float u_Opacity;
varying lowp vec4 v_Color;
highp vec4 calculatePosition();
void main()
{
    gl_Position = calculatePosition();
    v_Color = vec4(a_Color.rgb, a_Color.a * u_Opacity);
}
)";

const std::string_view OpacityMainFragment = R"(
uniform lowp float u_Opacity;
lowp vec4 calculatePixel();
void main()
{
    gl_FragColor = calculatePixel();
    gl_FragColor.a *= u_Opacity;
}
)";

// A fill is its colour, a textured draw the texel times the colour: one
// program draws runs of both, so that fills and texts in turn are one draw.
const std::string_view PaintPixelFragment = R"(
varying mediump vec2 v_TexCoord;
varying lowp vec4 v_Color;
varying lowp float v_Solid;
uniform sampler2D u_Tex0;
lowp vec4 calculatePixel()
{
    if (v_Solid > 0.5)
        return v_Color;
    return texture2D(u_Tex0, v_TexCoord) * v_Color;
}
)";

// Fills alone sample no texture: a software rasteriser fills large areas
// (a window-sized panel) far faster without.
const std::string_view SolidColorFragment = R"(
varying lowp vec4 v_Color;
void main()
{
    gl_FragColor = v_Color;
}
)";

const std::string_view MaskedPixelFragment = R"(
uniform vec4 u_Color;
varying mediump vec2 v_TexCoord;
uniform sampler2D u_Tex0;
lowp vec4 calculatePixel()
{
    if (texture2D(u_Tex0, v_TexCoord).a > 0.01)
        return u_Color;
    return vec4(0.0, 0.0, 0.0, 0.0);
}
)";

const std::string_view PlainVertex = R"(
attribute vec2 a_Vertex;
uniform mat3 u_TransformMatrix;
uniform mat3 u_ProjectionMatrix;
void main()
{
    gl_Position = vec4((u_ProjectionMatrix * u_TransformMatrix * vec3(a_Vertex.xy, 1.0)).xy, 1.0, 1.0);
}
)";

const std::string_view PlainFragment = R"(
uniform vec4 u_Color;
void main()
{
    gl_FragColor = u_Color;
}
)";

} // namespace shadersources
