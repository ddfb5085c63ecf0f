/*
 * Checks the painter in two ways: by the pixels it leaves in an off-screen target and by the GL
 * calls it saves. PainterTest binds a fresh 64 × 64 target before a test and releases it
 * afterwards, and the table of PixelCase entries runs through one parameterised test. The
 * call-count tests reset g_glCalls and then read how many binds, uploads and draws followed, so
 * what comes before the reset matters. Tests that change the painter's size put the former one
 * back, since the target's release and the pixel probes depend on it.
 */
#include <GL/glew.h>

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "gltest.h"
#include "graphics/coordsbuffer.h"
#include "graphics/framebuffer.h"
#include "graphics/glcallcounter.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "graphics/texture.h"

namespace {

// Also the height by which at() turns rows round, so the target has to be exactly this size.
constexpr int Side = 64;

// A 2 × 2 texture of four opaque colours, and one with a transparent half.
TexturePtr quadrantTexture()
{
    const std::vector<uint8_t> rgba{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
    return std::make_shared<Texture>(std::make_shared<Image>(Size(2, 2), 4, rgba));
}

TexturePtr halfTransparentTexture()
{
    // The left column is opaque and the right one has alpha 0. The colour 9 would show if a
    // program took the texture's colour and not just its alpha.
    const std::vector<uint8_t> rgba{9, 9, 9, 255, 9, 9, 9, 0, 9, 9, 9, 255, 9, 9, 9, 0};
    return std::make_shared<Texture>(std::make_shared<Image>(Size(2, 2), 4, rgba));
}

CoordsBuffer solidRect(const Rect& rect)
{
    // Without a source rectangle the buffer has no texture coordinates, which is how the painter
    // tells a fill from a textured draw.
    CoordsBuffer coords;
    coords.addRect(rect);
    return coords;
}

CoordsBuffer texturedRect(const Rect& dest, const Rect& src)
{
    CoordsBuffer coords;
    coords.addRect(dest, src);
    return coords;
}

// Draws into an off-screen target of Side × Side pixels, as every pool does.
class PainterTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (!hasWindow())
            return;
        m_target = std::make_shared<FrameBuffer>();
        m_target->resize(Size(Side, Side));
        m_target->bind();
        g_painter.resetState();
        // Has to follow resetState(), which write-protects alpha; the expected colours include the
        // alpha channel.
        g_painter.setAlphaWriting(true);
    }
    void TearDown() override
    {
        if (!hasWindow())
            return;
        g_painter.resetState();
        m_target->release();
        ShaderProgram::release();
    }

    static Rgba at(int x, int y) { return pixelAt(Point(x, y), Side); }
    void fill(const Color& color) { g_painter.clear(color); }

    FrameBufferPtr m_target;
};

struct PixelCase
{
    std::string name;
    Color background;
    // Runs after the background is filled. The state it sets stays until TearDown() resets the
    // painter.
    std::function<void()> draw;
    // Probes: a point and the colour expected there.
    std::vector<std::pair<Point, GLTest::Rgba>> expected;
};

void PrintTo(const PixelCase& pixelCase, std::ostream* os)
{
    *os << pixelCase.name;
}

std::string caseName(const ::testing::TestParamInfo<PixelCase>& info)
{
    return info.param.name;
}

void drawSolid(const Color& color, CompositionMode mode = CompositionMode::Normal,
               uint32_t equation = Painter::BlendEquationAdd)
{
    g_painter.setCompositionMode(mode);
    g_painter.setBlendEquation(equation);
    g_painter.setColor(color);
    g_painter.drawCoords(solidRect(Rect(0, 0, Side, Side)));
}

// Its alpha weighs the source by about a half, giving (128, 64, 0), and MidGray by the other half,
// giving (64, 64, 64). Adding makes (192, 128, 64); subtracting makes (64, 0, 0), with the
// negative blue clamped to 0. GL's minimum and maximum ignore the weights and compare the raw
// colours, hence (128, 128, 0) and (255, 128, 128).
const Color HalfOrange(255, 128, 0, 128);
const Color MidGray(128, 128, 128, 255);

// The functions run inside the tests, so their textures are made when GL is ready and not during
// static initialisation. In the Normal case, red at alpha 128 gives 128 and the blue background
// keeps the remaining 127.
const PixelCase PixelCases[] = {
    {"Colour", Color::black, [] { drawSolid(Color(51, 102, 153, 255)); }, {{{5, 5}, {51, 102, 153, 255}}}},
    {"Opacity", Color::black,
     [] {
         // Opacity scales the colour's alpha, so green comes out as 255 × 0.5 = 128 over black.
         // The target's alpha stays full: 0.5 from the source and 0.5 from the background.
         g_painter.setOpacity(0.5f);
         drawSolid(Color(0, 255, 0, 255));
     },
     {{{5, 5}, {0, 128, 0, 255}}}},
    {"Texture", Color::black,
     [] {
         const TexturePtr texture = quadrantTexture();
         g_painter.setTexture(texture);
         // A texel covers 16 × 16 pixels, so the quadrants meet at 24 and the copy ends at 39. The
         // probe at (45, 45) lies outside it.
         g_painter.drawCoords(texturedRect(Rect(8, 8, 32, 32), Rect(0, 0, 2, 2)));
     },
     {{{10, 10}, {255, 0, 0, 255}},
      {{38, 10}, {0, 255, 0, 255}},
      {{10, 38}, {0, 0, 255, 255}},
      {{38, 38}, {255, 255, 0, 255}},
      {{45, 45}, {0, 0, 0, 255}}}},
    {"TintedTexture", Color::black,
     [] {
         const TexturePtr texture = quadrantTexture();
         g_painter.setTexture(texture);
         // The colour multiplies the texel: red at alpha 128 over black gives 128.
         g_painter.setColor(Color(255, 255, 255, 128));
         g_painter.drawCoords(texturedRect(Rect(0, 0, Side, Side), Rect(0, 0, 2, 2)));
     },
     {{{5, 5}, {128, 0, 0, 255}}}},
    {"MaskedColourProgram", Color::black,
     [] {
         const TexturePtr texture = halfTransparentTexture();
         g_painter.setTexture(texture);
         g_painter.setShaderProgram(g_painter.getMaskedColorProgram());
         // The program takes this colour and the texture's alpha, so the left is blue and column
         // 50, in the transparent half, stays black.
         g_painter.setColor(Color(0, 0, 255, 255));
         g_painter.drawCoords(texturedRect(Rect(0, 0, Side, Side), Rect(0, 0, 2, 2)));
     },
     {{{5, 5}, {0, 0, 255, 255}}, {{50, 5}, {0, 0, 0, 255}}}},
    // Composition modes: a source over a background, by their blend functions.
    {"Normal", Color(0, 0, 255, 255), [] { drawSolid(Color(255, 0, 0, 128)); }, {{{5, 5}, {128, 0, 127, 255}}}},
    {"Multiply", MidGray, [] { drawSolid(Color(255, 128, 0, 255), CompositionMode::Multiply); },
     {{{5, 5}, {128, 64, 0, 255}}}},
    {"Addition", Color(128, 128, 0, 255), [] { drawSolid(Color(128, 0, 255, 255), CompositionMode::Add); },
     {{{5, 5}, {127, 128, 0, 0}}}},
    {"Replace", Color::white, [] { drawSolid(Color(51, 102, 153, 128), CompositionMode::Replace); },
     {{{5, 5}, {51, 102, 153, 128}}}},
    {"DestinationBlending", Color(0, 255, 0, 128),
     [] { drawSolid(Color(255, 0, 0, 255), CompositionMode::DestinationBlending); },
     {{{5, 5}, {127, 128, 0, 191}}}},
    {"Light", Color(255, 128, 255, 255), [] { drawSolid(Color(128, 255, 0, 255), CompositionMode::Light); },
     {{{5, 5}, {128, 128, 0, 255}}}},
    {"Premultiplied", Color(0, 0, 255, 255), [] { drawSolid(Color(64, 0, 0, 128), CompositionMode::Premultiplied); },
     {{{5, 5}, {64, 0, 127, 255}}}},
    // Blend equations under the normal mode: source × 0.5 against background × 0.5
    // (the alpha: source × 1 against background × 0.5).
    {"EquationAdd", MidGray, [] { drawSolid(HalfOrange, CompositionMode::Normal, GL_FUNC_ADD); },
     {{{5, 5}, {192, 128, 64, 255}}}},
    {"EquationSubtract", MidGray, [] { drawSolid(HalfOrange, CompositionMode::Normal, GL_FUNC_SUBTRACT); },
     {{{5, 5}, {64, 0, 0, 0}}}},
    {"EquationReverseSubtract", MidGray,
     [] { drawSolid(HalfOrange, CompositionMode::Normal, GL_FUNC_REVERSE_SUBTRACT); },
     {{{5, 5}, {0, 0, 64, 0}}}},
    {"EquationMin", MidGray, [] { drawSolid(HalfOrange, CompositionMode::Normal, GL_MIN); },
     {{{5, 5}, {128, 128, 0, 128}}}},
    {"EquationMax", MidGray, [] { drawSolid(HalfOrange, CompositionMode::Normal, GL_MAX); },
     {{{5, 5}, {255, 128, 128, 255}}}},
    {"ClipRectangle", Color::black,
     [] {
         // Edges are inclusive: columns 10 to 29 and rows 20 to 39. The probes are two opposite
         // corners and four pixels just outside them.
         g_painter.setClipRect(Rect::fromEdges(10, 20, 29, 39));
         drawSolid(Color::white);
     },
     {{{10, 20}, {255, 255, 255, 255}},
      {{29, 39}, {255, 255, 255, 255}},
      {{9, 20}, {0, 0, 0, 255}},
      {{30, 39}, {0, 0, 0, 255}},
      {{10, 19}, {0, 0, 0, 255}},
      {{29, 40}, {0, 0, 0, 255}}}},
};

class PainterPixelTest : public PainterTest, public ::testing::WithParamInterface<PixelCase>
{};

TEST_P(PainterPixelTest, DrawsTheExpectedPixels)
{
    const PixelCase& pixelCase = GetParam();
    fill(pixelCase.background);
    pixelCase.draw();
    for (const auto& [point, rgba] : pixelCase.expected)
        EXPECT_TRUE(rgbaNear(at(point.x, point.y), rgba)) << "at " << point.x << ", " << point.y;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Painter, PainterPixelTest, ::testing::ValuesIn(PixelCases), caseName);

TEST_F(PainterTest, AFrameOfManySameStateQuadsBindsAndUploadsNothingAgain)
{
    const TexturePtr texture = quadrantTexture();
    const CoordsBuffer quad = texturedRect(Rect(0, 0, 4, 4), Rect(0, 0, 2, 2));
    const auto frame = [&](const TexturePtr& second) {
        // Counting restarts here, so the first run of a pair absorbs the one-off binds and
        // uploads, and the second is the one checked.
        g_glCalls.reset();
        g_clock.update();
        for (int i = 0; i < 100; ++i) {
            g_painter.setTexture(i % 2 ? second : texture);
            g_painter.setColor(Color::white);
            g_painter.setOpacity(1.0f);
            g_painter.drawCoords(quad);
        }
    };
    frame(texture);
    frame(texture);
    EXPECT_EQ(g_glCalls.drawCalls, 100u);
    EXPECT_EQ(g_glCalls.programBinds, 0u);
    EXPECT_EQ(g_glCalls.textureBinds, 0u);
    EXPECT_EQ(g_glCalls.stateChanges, 0u);
    // At most the time, once a frame.
    EXPECT_LE(g_glCalls.uniformUploads, 1u);

    // Alternating textures bind for every quad, and nothing else changes.
    const TexturePtr other = quadrantTexture();
    // This run leaves `other` bound, so the checked run has to bind for its very first quad too.
    // That makes 100 binds; starting on the texture already bound would make 99.
    frame(other);
    frame(other);
    EXPECT_EQ(g_glCalls.textureBinds, 100u);
    EXPECT_EQ(g_glCalls.programBinds, 0u);
    EXPECT_LE(g_glCalls.uniformUploads, 1u);
}

// Fills of a colour per vertex, then a textured draw and a fill in the
// painter's colour: each takes the arrays it needs, and the colours of the
// vertices leave the painter's own colour alone.
TEST_F(PainterTest, ColoursOfTheVerticesAndOfThePainterDrawInTurn)
{
    fill(Color::black);
    g_painter.setColor(Color::blue);
    // Applies to the colours of the vertices as well, so their red comes out as 128 over black.
    g_painter.setOpacity(0.5f);
    VertexArray vertices;
    vertices.addRect(Rect(0, 0, 10, 10));
    vertices.addRect(Rect(10, 0, 10, 10));
    std::vector<float> colors;
    // A rectangle is two triangles with 6 vertices, and a vertex takes 4 floats, so the 12
    // vertices need 48. The first six are red, the others green.
    for (int vertex = 0; vertex < 12; ++vertex) {
        const float red[] = {1, 0, 0, 1}, green[] = {0, 1, 0, 1};
        colors.insert(colors.end(), vertex < 6 ? red : green, (vertex < 6 ? red : green) + 4);
    }
    g_painter.drawColoredTriangles(vertices, colors);
    EXPECT_EQ(g_painter.getColor(), Color::blue);
    g_painter.setOpacity(1.0f);
    const TexturePtr texture = quadrantTexture();
    g_painter.setTexture(texture);
    g_painter.setColor(Color::white);
    g_painter.drawCoords(texturedRect(Rect(0, 20, 2, 2), Rect(0, 0, 2, 2)));
    // Starts at 1 so that a query that wrote nothing would fail the check. The array has to be off
    // after the textured draw, or the draw would read colours from it and not take the painter's.
    GLint colorArray = 1;
    glGetVertexAttribiv(PainterShaderProgram::ColorAttr, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &colorArray);
    EXPECT_EQ(colorArray, 0);
    g_painter.setColor(Color::blue);
    g_painter.drawCoords(solidRect(Rect(30, 0, 10, 10)));

    EXPECT_TRUE(rgbaNear(at(5, 5), {128, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(15, 5), {0, 128, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(0, 20), {255, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(1, 21), {255, 255, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(35, 5), {0, 0, 255, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Fills and textured draws of many colours in turn, as a user interface
// lays texts over panels: their colours come with the vertices, so after
// the first frame no uniform is uploaded again; each draw keeps its own
// colour, and a fill alone takes the fill program, which samples nothing.
TEST_F(PainterTest, FillsAndTexturedDrawsOfManyColoursInTurnUploadNoColour)
{
    fill(Color::black);
    const TexturePtr texture = quadrantTexture();
    const Color colours[] = {Color(128, 64, 255, 255), Color::green, Color::red, Color::white};
    const auto frame = [&] {
        g_glCalls.reset();
        // The colours run forwards for the fills and backwards for the textured draws: the first
        // fill is (128, 64, 255) and the first texture is drawn in white.
        for (int i = 0; i < 4; ++i) {
            g_painter.setColor(colours[i]);
            g_painter.drawCoords(solidRect(Rect(i * 10, 0, 10, 10)));
            g_painter.setTexture(texture);
            g_painter.setColor(colours[3 - i]);
            g_painter.drawCoords(texturedRect(Rect(i * 10, 20, 2, 2), Rect(0, 0, 2, 2)));
        }
    };
    frame();
    frame();
    EXPECT_EQ(g_glCalls.drawCalls, 8u);
    EXPECT_EQ(g_glCalls.uniformUploads, 0u);
    EXPECT_EQ(g_painter.getDrawProgram(), g_painter.getTexturedProgram().get());
    // Lies clear of the pixels probed below, which reach column 36 and row 21 at the furthest.
    g_painter.drawCoords(solidRect(Rect(50, 50, 10, 10)));
    EXPECT_EQ(g_painter.getDrawProgram(), g_painter.getSolidColorProgram().get());
    EXPECT_NE(g_painter.getDrawProgram(), g_painter.getTexturedProgram().get());
    // Rounds, since cutting off could turn a channel stored as 128 / 255 into 127.
    const auto channel = [](float value) { return static_cast<int>(std::lround(value * 255)); };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Color& fillColour = colours[i];
        EXPECT_TRUE(rgbaNear(at(i * 10 + 5, 5),
                             {channel(fillColour.r()), channel(fillColour.g()), channel(fillColour.b()), 255}));
        // The yellow texel times the draw's colour.
        const Color& tint = colours[3 - i];
        // Yellow has no blue, so the tint's blue drops out: (128, 64, 255) gives (128, 64, 0).
        EXPECT_TRUE(rgbaNear(at(i * 10 + 1, 21), {channel(tint.r()), channel(tint.g()), 0, 255}));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PainterTest, ATexturedDrawWithoutATextureCallsNoGl)
{
    g_painter.setTexture(0, 0);
    // Reset after setTexture(), so the count covers the two draws alone: one with coordinates but
    // no texture, one with an empty buffer.
    g_glCalls.reset();
    g_painter.drawCoords(texturedRect(Rect(0, 0, 4, 4), Rect(0, 0, 2, 2)));
    g_painter.drawCoords(CoordsBuffer());
    EXPECT_EQ(g_glCalls.total(), 0u);
}

TEST_F(PainterTest, AProgramOfTheStateDrawsTexturedAndUntexturedBuffersAlike)
{
    const auto& masked = g_painter.getMaskedColorProgram();
    // A program set in the state overrides the choice between the fill and the textured program
    // until resetShaderProgram() hands it back.
    g_painter.setShaderProgram(masked);
    g_painter.drawCoords(solidRect(Rect(0, 0, 4, 4)));
    EXPECT_EQ(g_painter.getDrawProgram(), masked.get());
    const TexturePtr texture = quadrantTexture();
    g_painter.setTexture(texture);
    g_painter.drawCoords(texturedRect(Rect(0, 0, 4, 4), Rect(0, 0, 2, 2)));
    EXPECT_EQ(g_painter.getDrawProgram(), masked.get());
    g_painter.resetShaderProgram();
    g_painter.drawCoords(solidRect(Rect(0, 0, 4, 4)));
    EXPECT_EQ(g_painter.getDrawProgram(), g_painter.getSolidColorProgram().get());
}

TEST_F(PainterTest, UnbindingTheTextureKeepsTheGlBindingUntilTheSameTextureComesBack)
{
    const TexturePtr texture = quadrantTexture();
    g_painter.setTexture(texture);
    const Matrix3* matrix = g_painter.getTextureMatrix();
    // Drops the painter's texture but leaves GL's binding and the matrix in place, so coming back
    // to the same texture costs no bind.
    g_painter.setTexture(0, 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), texture->getId());
    EXPECT_EQ(g_painter.getTextureMatrix(), matrix);
    // A solid draw between two of the same texture binds nothing again.
    fill(Color::black);
    g_painter.setColor(Color(0, 0, 255));
    g_painter.drawCoords(solidRect(Rect(2, 0, 2, 2)));
    g_painter.setColor(Color::white);
    // Reset after the solid draw, so the count below is that of setTexture() alone.
    g_glCalls.reset();
    g_painter.setTexture(texture);
    EXPECT_EQ(g_glCalls.textureBinds, 0u);
    EXPECT_EQ(g_painter.getTextureMatrix(), matrix);
    g_painter.drawCoords(texturedRect(Rect(0, 0, 2, 2), Rect(0, 0, 2, 2)));
    EXPECT_TRUE(rgbaNear(at(0, 0), {255, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(1, 1), {255, 255, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(2, 0), {0, 0, 255, 255}));
}

TEST_F(PainterTest, ATextureThatBindsItselfIsBoundAgainForTheNextDraw)
{
    const TexturePtr texture = quadrantTexture();
    const TexturePtr other = quadrantTexture();
    // Created beforehand, so the filter change below has a GL texture to bind.
    other->create();
    g_painter.setTexture(texture);
    // A filter change on the main thread binds the texture it changes.
    other->setSmooth(!other->isSmooth());
    g_painter.setTexture(texture);
    GLint bound = 0;
    // Both textures have the same four colours, so pixels can't tell which one was drawn; the
    // binding can.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), texture->getId());
    fill(Color::black);
    g_painter.drawCoords(texturedRect(Rect(0, 0, 2, 2), Rect(0, 0, 2, 2)));
    EXPECT_TRUE(rgbaNear(at(0, 0), {255, 0, 0, 255}));
}

TEST_F(PainterTest, LinesDrawInTheCurrentColourThroughAtLeastTwoPoints)
{
    fill(Color::black);
    // Along the middle of row 10, then down the middle of column 40.
    const float strip[] = {2.5f, 10.5f, 40.5f, 10.5f, 40.5f, 50.5f};
    g_painter.setColor(Color::red);
    g_painter.drawLine(strip, 3, 3);
    g_painter.setColor(Color::green);
    // One point makes no line, so the probes have to stay red: green at (20, 10) would mean that
    // points past the count were used.
    g_painter.drawLine(strip, 1, 3);
    EXPECT_TRUE(rgbaNear(at(20, 10), {255, 0, 0, 255}, 8));
    EXPECT_TRUE(rgbaNear(at(40, 30), {255, 0, 0, 255}, 8));
    EXPECT_TRUE(rgbaNear(at(20, 20), {0, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(50, 30), {0, 0, 0, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PainterTest, TheClipRectangleCountsGlRowsFromTheBottom)
{
    m_target->release();
    const Size window = g_painter.getResolution();
    g_painter.setResolution(Size(800, 600), IdentityMatrix);
    g_painter.setClipRect(Rect::fromEdges(10, 20, 109, 69));
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // From the top the rectangle covers rows 20 to 69, so its lowest edge is 600 - 70 = 530 in
    // GL's count. The inclusive edges make it 100 × 50.
    EXPECT_THAT(box, ::testing::ElementsAre(10, 530, 100, 50));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    g_painter.resetClipRect();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    // The window's size goes back before the target is bound, since the release in TearDown()
    // restores the size in force at that bind.
    g_painter.setResolution(window, IdentityMatrix);
    m_target->bind();
}

TEST_F(PainterTest, ASizeAlreadySetChangesNeitherProjectionNorViewport)
{
    const Matrix3 projection = g_painter.getProjectionMatrix();
    // A viewport set past the painter serves as a marker: while it is still there, setResolution()
    // has not touched the viewport for the size already set.
    glViewport(1, 2, 3, 4);
    g_painter.setResolution(Size(Side, Side), IdentityMatrix);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_THAT(viewport, ::testing::ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(g_painter.getProjectionMatrix(), projection);

    g_painter.setResolution(Size(32, 16), IdentityMatrix);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_THAT(viewport, ::testing::ElementsAre(0, 0, 32, 16));
    EXPECT_EQ(g_painter.getProjectionMatrix(), Painter::calculateProjectionMatrix(Size(32, 16)));
    g_painter.setResolution(Size(Side, Side), IdentityMatrix);
}

TEST_F(PainterTest, ClearRectClearsOnlyTheRectangleAndLeavesNoClipping)
{
    fill(Color::black);
    g_painter.clearRect(Color::red, Rect::fromEdges(0, 0, 9, 9));
    // Edges 0 to 9 clear 10 × 10 pixels, so 9 is inside and 10 outside on both axes.
    EXPECT_TRUE(rgbaNear(at(0, 0), {255, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(9, 9), {255, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(10, 9), {0, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(at(9, 10), {0, 0, 0, 255}));
    EXPECT_FALSE(g_painter.getClipRect().isValid());
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(PainterTest, ResetStateWriteProtectsTheAlphaChannel)
{
    // SetUp() switched alpha writing on after its own reset, so the reset is called again here to
    // show its effect.
    g_painter.resetState();
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2]);
    EXPECT_FALSE(mask[3]);
}

} // namespace
