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

// The colour comes with each vertex, so that fills of many colours are one
// draw without an upload between them, and goes to the pixels through a
// varying: Mesa's software rasteriser fills triangles of a fragment shader
// that only reads uniforms on a fast path that takes the wrong uniform (a
// projection column).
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

const std::string_view TexturedPixelFragment = R"(
varying mediump vec2 v_TexCoord;
uniform lowp vec4 u_Color;
uniform sampler2D u_Tex0;
lowp vec4 calculatePixel()
{
    return texture2D(u_Tex0, v_TexCoord) * u_Color;
}
)";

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
