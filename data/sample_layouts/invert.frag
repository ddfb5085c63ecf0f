// Draws the widget's picture with its colours inverted.
varying vec2 v_TexCoord;
uniform sampler2D u_Tex0;

void main()
{
    vec4 texel = texture2D(u_Tex0, v_TexCoord);
    gl_FragColor = vec4(1.0 - texel.rgb, texel.a);
}
