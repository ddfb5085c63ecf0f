// Writes the launcher's pictures into a folder: "banner.jpg", a 960 x 540
// evening landscape (sky, stars, moon, three ridges of mountains and a
// lake), and "icons.bin", the window icon at 16, 32, 48 and 256 pixels as
// the window manager takes it (width, height, then ARGB pixels, each a
// 32-bit little-endian number). Everything is drawn here from formulas.
//   vask-launcher-art <folder>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <turbojpeg.h>

namespace {

// Computes two pictures pixel by pixel and writes them out, one as a JPEG and one as raw numbers.
// Colours stay in doubles on a 0 to 255 scale while mix blends layer over layer, and are rounded
// to bytes only when a pixel is stored. The scenery comes from seeded hashing, through lattice,
// noise and ridge, so every run draws the same shapes.
struct Colour
{
    double r, g, b;
};

Colour mix(Colour a, Colour b, double t)
{
    // Callers rely on this clamp: they pass weights above 1, such as the sky's below the
    // shoreline, and the result must stay between a and b to fit a byte.
    t = std::fmin(std::fmax(t, 0.0), 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A smooth value in [0, 1) from an integer lattice, the same on every run.
double lattice(int x, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(seed) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xffffff) / 16777216.0;
}

double noise(double x, int seed)
{
    const int i = static_cast<int>(std::floor(x));
    const double f = x - i;
    // The weight has zero slope at 0 and 1, so neighbouring cells join without a kink; f = 0.25
    // gives 0.15625.
    const double t = f * f * (3 - 2 * f);
    return lattice(i, seed) * (1 - t) + lattice(i + 1, seed) * t;
}

// Returns the y of a mountain crest at column x, where smaller is higher. Five octaves of noise
// are summed, each half as strong and 2.1 times as fine as the last, with its own seed so the
// patterns do not line up.
double ridge(double x, int seed, double base, double height)
{
    double value = 0;
    double amplitude = 1;
    double frequency = 1.0 / 160;
    for (int octave = 0; octave < 5; ++octave) {
        value += amplitude * noise(x * frequency, seed + octave * 17);
        amplitude *= 0.5;
        frequency *= 2.1;
    }
    // The amplitudes add up to 1.9375, so dividing by 1.9 makes height very nearly the greatest
    // rise above base.
    return base - value * height / 1.9;
}

std::vector<unsigned char> banner(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    const Colour top{18, 18, 46}, horizon{196, 104, 88}, glow{255, 186, 120};
    const Colour ridges[3] = {{74, 52, 84}, {46, 34, 64}, {26, 22, 40}};
    const double lake = height * 0.80;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double sky = static_cast<double>(y) / lake;
            Colour c = mix(top, horizon, std::pow(sky, 1.8));
            const double dx = x - width * 0.72, dy = y - height * 0.30;
            const double moon = std::sqrt(dx * dx + dy * dy);
            // The halo has weight 0.5 at the moon's centre and about 0.18 at 60 pixels.
            c = mix(c, glow, std::exp(-moon / 60.0) * 0.5);
            // The disc's last 1.5 pixels fade out to soften its edge: 33.25 pixels from the centre
            // the weight is 0.5.
            if (moon < 34)
                c = mix(c, Colour{250, 240, 220}, std::fmin(1.0, (34 - moon) / 1.5));
            // About one pixel in 670 passes the threshold and becomes a star. The ridges are
            // painted afterwards and hide those behind them.
            if (sky < 0.6 && lattice(x * 7919 + y * 104729, 5) > 0.9985)
                c = mix(c, Colour{255, 255, 255}, 0.6 + 0.4 * lattice(x + y, 9));
            // Painted back to front, so nearer ridges cover farther ones. With a height of 540 the
            // bases lie at 342, 382 and 422, just above the lake at 432.
            for (int layer = 0; layer < 3; ++layer) {
                const double crest = ridge(x + layer * 400.0, 11 + layer * 31, lake - 10 - (2 - layer) * 40.0, 260 - layer * 60.0);
                if (y >= crest)
                    c = mix(ridges[layer], Colour{12, 10, 22}, (y - crest) / (height * 0.9));
            }
            if (y >= lake) {
                // The lake mirrors the sky above it, darker and rippled.
                const double depth = (y - lake) / (height - lake);
                const double ripple = 0.5 + 0.5 * std::sin(y * 0.9 + noise(x / 30.0, 3) * 6);
                c = mix(mix(horizon, top, depth), Colour{10, 10, 26}, 0.45 + 0.2 * ripple);
                // The moon's reflection is a column under it that fades sideways and towards the
                // bottom edge, broken up by the ripple.
                const double shine = std::exp(-std::fabs(x - width * 0.72) / 18.0) * (1 - depth) * ripple;
                c = mix(c, glow, shine * 0.7);
            }
            // Rows are packed with no padding, which the pitch of 0 given to the JPEG encoder
            // depends on.
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<unsigned char>(std::lround(c.r));
            p[1] = static_cast<unsigned char>(std::lround(c.g));
            p[2] = static_cast<unsigned char>(std::lround(c.b));
        }
    }
    return pixels;
}

// A rounded square of the night sky's colours with a white peak and moon.
uint32_t iconPixel(double u, double v)
{
    const double corner = 0.22;
    // qx and qy measure how far the point lies outside an inner square of half-width 0.28; beyond
    // 0.22 from that square it is transparent. At u = v = 0.02 both are 0.2, a distance of 0.283,
    // so the corner is cut, while u = 0.02, v = 0.5 stays inside.
    const double qx = std::fmax(std::fabs(u - 0.5) - (0.5 - corner), 0.0);
    const double qy = std::fmax(std::fabs(v - 0.5) - (0.5 - corner), 0.0);
    if (std::sqrt(qx * qx + qy * qy) > corner)
        return 0;
    Colour c = mix(Colour{30, 28, 72}, Colour{200, 110, 90}, v);
    const double mdx = u - 0.68, mdy = v - 0.3;
    if (mdx * mdx + mdy * mdy < 0.012)
        c = {250, 240, 220};
    // The summit is at u = 0.42, v = 0.27, and the slopes fall 1.1 for each unit sideways. Below
    // the outline, white darkens to full shade within a sixth of the icon's height.
    const double peak = 0.82 - (0.5 - std::fabs(u - 0.42)) * 1.1;
    if (v > peak)
        c = mix(Colour{240, 240, 250}, Colour{40, 30, 60}, (v - peak) * 6);
    return 0xff000000u | static_cast<uint32_t>(std::lround(c.r)) << 16 | static_cast<uint32_t>(std::lround(c.g)) << 8
        | static_cast<uint32_t>(std::lround(c.b));
}

void appendNumber(std::string& out, uint32_t value)
{
    // Shifting out the lowest byte first gives little-endian output whatever the host's byte
    // order.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vask-launcher-art <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int width = 960, height = 540;
    std::vector<unsigned char> pixels = banner(width, height);
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output itself, so it must be
    // released with tjFree, after the file is written.
    if (tjCompress2(compressor, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0) != 0) {
        std::fprintf(stderr, "vask-launcher-art: %s\n", tjGetErrorStr2(compressor));
        return 1;
    }
    std::ofstream(folder + "/banner.jpg", std::ios::binary).write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
    tjFree(jpeg);
    tjDestroy(compressor);

    std::string icons;
    for (const int side : {16, 32, 48, 256}) {
        appendNumber(icons, static_cast<uint32_t>(side));
        appendNumber(icons, static_cast<uint32_t>(side));
        for (int y = 0; y < side; ++y) {
            // Sampling at pixel centres keeps the drawing aligned at every size; the first of 16
            // columns is at 0.03125.
            for (int x = 0; x < side; ++x)
                appendNumber(icons, iconPixel((x + 0.5) / side, (y + 0.5) / side));
        }
    }
    std::ofstream out(folder + "/icons.bin", std::ios::binary);
    out.write(icons.data(), static_cast<std::streamsize>(icons.size()));
    return out ? 0 : 1;
}
