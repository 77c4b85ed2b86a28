// Draws the pictures of the prize panel and the leaderboard and writes them as PNG files under a
// data folder: each prize as its full picture and as its silhouette (one flat colour over the
// same outline), the panel's two button faces and its rays, and the leaderboard's flags.
//
//     prize_art <data folder>      (writes sprites/prizes, sprites/prize_panel, sprites/flags)
//
// The pictures are made of a few shapes given by signed distance functions, so they are sharp at
// any size and the silhouette matches the picture's outline exactly. The output is the same on
// every run; the files are committed, and the game only reads them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

// Describes each picture as a stack of coloured layers, whose shapes are functions from a point to
// a signed distance, and turns the stack into pixels. The shape builders return closures that hold
// copies of their inputs, so they can be nested and stored freely. The picture functions only
// assemble layers; nothing is computed until Write calls Render, which evaluates the layers at
// each pixel. Layer order matters, since later layers cover earlier ones. The prizes are rendered
// twice from the same layers, once in colour and once with a single flat colour.
struct Vec {
    double x = 0, y = 0;
};
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
Vec operator*(Vec a, double s) {
    return {a.x * s, a.y * s};
}
double Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}
double Length(Vec a) {
    return std::sqrt(Dot(a, a));
}

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};
// Takes 0xRRGGBB and scales each channel to 0..1: 0xe8343a gives r = 232 / 255, about 0.91.
Rgba Hex(std::uint32_t rgb, double a = 1.0) {
    return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, a};
}

// A signed distance in picture units (the picture spans 0..1 on both axes, y up): negative inside.
using Shape = std::function<double(Vec)>;

Shape Circle(Vec c, double r) {
    return [=](Vec p) { return Length(p - c) - r; };
}
// half is the full half-size, corners included: the box is first shrunk by round and then grown
// back by it. Half {0.22, 0.06} with round 0.02 is a core of {0.20, 0.04} plus a 0.02 rim, so
// round should not exceed either half-size.
Shape Box(Vec c, Vec half, double round = 0.0) {
    return [=](Vec p) {
        const Vec d{std::fabs(p.x - c.x) - half.x + round, std::fabs(p.y - c.y) - half.y + round};
        // Outside the core the distance is the length of the positive overshoots; inside, that
        // length is 0 and the nearer side gives a negative value.
        const Vec outside{std::max(d.x, 0.0), std::max(d.y, 0.0)};
        return Length(outside) + std::min(std::max(d.x, d.y), 0.0) - round;
    };
}
// A capsule: h is the nearest point's place along a to b, clamped so that the ends become round
// caps. The ends must differ, or the division is 0 / 0.
Shape Segment(Vec a, Vec b, double r) {
    return [=](Vec p) {
        const Vec pa = p - a, ba = b - a;
        const double h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0, 1.0);
        return Length(pa - ba * h) - r;
    };
}
// A convex or concave polygon, points in order.
Shape Polygon(std::vector<Vec> v) {
    // Keeps the smallest squared distance to any edge and takes one root at the end. Needs at
    // least one point, and neighbouring points must differ, because each edge's squared length is
    // a divisor. Starting j at the last point closes the outline.
    return [v](Vec p) {
        double d = Dot(p - v[0], p - v[0]);
        double s = 1.0;
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            const Vec e = v[j] - v[i], w = p - v[i];
            const Vec b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0, 1.0);
            d = std::min(d, Dot(b, b));
            // The sign flips for each edge that a horizontal ray from p crosses, so an odd number
            // of crossings means inside. The pair >= and < counts a corner shared by two edges
            // once; the all-true and all-false cases are the two directions an edge can run.
            const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}
// thickness counts to each side of the radius: r = 0.09 with 0.025 fills from 0.065 to 0.115.
Shape Ring(Vec c, double r, double thickness) {
    return [=](Vec p) { return std::fabs(Length(p - c) - r) - thickness; };
}
// A point is inside only if both distances are negative, hence the larger one. The outline is
// right, but away from it the value may be smaller than the true distance.
Shape Intersect(Shape a, Shape b) {
    return [=](Vec p) { return std::max(a(p), b(p)); };
}
Shape Subtract(Shape a, Shape b) {
    return [=](Vec p) { return std::max(a(p), -b(p)); };
}
// Alternates outer and inner corners, starting with an outer one straight up when turn is 0. Five
// points make ten corners, 36 degrees apart.
Shape Star(Vec c, double outer, double inner, int points, double turn = 0.0) {
    std::vector<Vec> v;
    for (int i = 0; i < points * 2; ++i) {
        const double angle = turn + M_PI / 2 + i * M_PI / points;
        const double r = i % 2 ? inner : outer;
        v.push_back({c.x + r * std::cos(angle), c.y + r * std::sin(angle)});
    }
    return Polygon(v);
}

struct Layer {
    Shape shape;
    Rgba color;
    // Part of the outline: the silhouette covers it. Highlights and shading inside are not.
    bool outline = true;
};

struct Picture {
    std::string name;
    // Shapes use 0..1 on both axes whatever the size, so a picture that is not square stretches
    // them.
    int width = 400, height = 400;
    std::vector<Layer> layers;
};

std::uint8_t Byte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// Renders the layers back to front with antialiased edges; as a silhouette every outline layer
// is drawn in `flat` instead of its own colour.
std::vector<std::uint8_t> Render(const Picture& picture, const Rgba* flat) {
    const int w = picture.width, h = picture.height;
    // One pixel of the shorter side, the width over which an edge fades. At 480 x 320 it is 1 /
    // 320.
    const double unit = 1.0 / std::min(w, h);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Samples the pixel's centre and flips y, because image rows run downwards while
            // shapes have y up.
            const Vec p{(x + 0.5) / w, 1.0 - (y + 0.5) / h};
            Rgba out{0, 0, 0, 0};
            for (const Layer& layer : picture.layers) {
                if (flat && !layer.outline) continue;
                // Half covered on the outline itself, fully covered half a unit inside, and empty
                // half a unit outside.
                const double coverage = std::clamp(0.5 - layer.shape(p) / unit, 0.0, 1.0);
                if (coverage <= 0.0) continue;
                const Rgba c = flat ? *flat : layer.color;
                const double a = c.a * coverage;
                // Blends the layer over what is already there, with colours not premultiplied by
                // alpha. The division by outA keeps edges in their true colour: a half-covered
                // pixel on an empty background gets alpha 0.5 and the layer's full colour, not a
                // darkened one.
                const double outA = a + out.a * (1.0 - a);
                // A fully transparent colour on an empty pixel would otherwise divide by zero.
                if (outA <= 0.0) continue;
                out.r = (c.r * a + out.r * out.a * (1.0 - a)) / outA;
                out.g = (c.g * a + out.g * out.a * (1.0 - a)) / outA;
                out.b = (c.b * a + out.b * out.a * (1.0 - a)) / outA;
                out.a = outA;
            }
            std::uint8_t* px = &pixels[static_cast<std::size_t>((y * w + x) * 4)];
            px[0] = Byte(out.r);
            px[1] = Byte(out.g);
            px[2] = Byte(out.b);
            px[3] = Byte(out.a);
        }
    return pixels;
}

// A null flat gives the coloured picture. A failed PNG write is reported and returns false,
// whereas a folder that can't be created throws from create_directories.
bool Write(const std::filesystem::path& file, const Picture& picture, const Rgba* flat) {
    std::filesystem::create_directories(file.parent_path());
    const auto pixels = Render(picture, flat);
    if (!stbi_write_png(file.string().c_str(), picture.width, picture.height, 4, pixels.data(),
                        picture.width * 4)) {
        std::fprintf(stderr, "prize_art: cannot write %s\n", file.string().c_str());
        return false;
    }
    std::printf("%s\n", file.string().c_str());
    return true;
}

Picture SportsCar() {
    Picture p{"car", 480, 320, {}};
    const Rgba body = Hex(0xe8343a), dark = Hex(0x2a2d3a), glass = Hex(0x9fd8ff), hub = Hex(0xc9ced8);
    p.layers.push_back({Polygon({{0.16, 0.56}, {0.34, 0.76}, {0.62, 0.76}, {0.78, 0.56}}), body});
    p.layers.push_back({Box({0.5, 0.46}, {0.44, 0.12}, 0.08), body});
    // The windows are left out of the silhouette, where the cabin behind them already fills the
    // same area.
    p.layers.push_back({Polygon({{0.27, 0.57}, {0.38, 0.71}, {0.48, 0.71}, {0.48, 0.57}}), glass, false});
    p.layers.push_back({Polygon({{0.52, 0.57}, {0.52, 0.71}, {0.6, 0.71}, {0.7, 0.57}}), glass, false});
    p.layers.push_back({Box({0.5, 0.44}, {0.42, 0.012}), Hex(0xb0222a), false});
    p.layers.push_back({Box({0.92, 0.5}, {0.025, 0.02}, 0.01), Hex(0xfff3a0), false});
    for (double x : {0.26, 0.74}) {
        // The tyres count as outline because they reach down to 0.22, below the body's lower edge
        // at 0.34; the hubs lie wholly within them.
        p.layers.push_back({Circle({x, 0.33}, 0.11), dark});
        p.layers.push_back({Circle({x, 0.33}, 0.05), hub, false});
    }
    return p;
}

Picture Trophy() {
    Picture p{"trophy", 400, 400, {}};
    const Rgba gold = Hex(0xffc83d), shade = Hex(0xe09b1a), base = Hex(0x6b4a2b);
    // The handles come first, so that the cup covers the inner part of each ring.
    p.layers.push_back({Ring({0.24, 0.66}, 0.09, 0.025), gold});
    p.layers.push_back({Ring({0.76, 0.66}, 0.09, 0.025), gold});
    // The box cuts the circle flat at y = 0.82, exactly where the rim added next begins; below,
    // the circle's own curve forms the bowl down to 0.48.
    p.layers.push_back({Intersect(Circle({0.5, 0.72}, 0.24), Box({0.5, 0.6}, {0.3, 0.22})), gold});
    p.layers.push_back({Box({0.5, 0.84}, {0.24, 0.02}), shade});
    p.layers.push_back({Box({0.5, 0.38}, {0.04, 0.1}), shade});
    p.layers.push_back({Box({0.5, 0.25}, {0.14, 0.04}, 0.02), gold});
    p.layers.push_back({Box({0.5, 0.15}, {0.22, 0.06}, 0.02), base});
    p.layers.push_back({Star({0.5, 0.68}, 0.09, 0.04, 5), Hex(0xfff1b8), false});
    return p;
}

Picture Rocket() {
    Picture p{"rocket", 400, 400, {}};
    const Rgba hull = Hex(0xf1f3f8), red = Hex(0xe8343a), glass = Hex(0x4aa8ff);
    p.layers.push_back({Polygon({{0.44, 0.2}, {0.5, 0.04}, {0.56, 0.2}}), Hex(0xff9a2e)});
    p.layers.push_back({Polygon({{0.47, 0.2}, {0.5, 0.1}, {0.53, 0.2}}), Hex(0xffe36a), false});
    p.layers.push_back({Polygon({{0.38, 0.44}, {0.24, 0.22}, {0.4, 0.26}}), red});
    p.layers.push_back({Polygon({{0.62, 0.44}, {0.76, 0.22}, {0.6, 0.26}}), red});
    // The capsule runs from 0.18 to 0.74 with its caps. It is drawn over the flame and the fins'
    // inner edges, and the red nose then covers its upper end.
    p.layers.push_back({Segment({0.5, 0.3}, {0.5, 0.62}, 0.12), hull});
    p.layers.push_back({Polygon({{0.38, 0.64}, {0.5, 0.92}, {0.62, 0.64}}), red});
    p.layers.push_back({Circle({0.5, 0.52}, 0.06), Hex(0x2a2d3a), false});
    p.layers.push_back({Circle({0.5, 0.52}, 0.045), glass, false});
    p.layers.push_back({Box({0.5, 0.22}, {0.08, 0.02}, 0.01), Hex(0x9aa2b4)});
    return p;
}

Picture Crown() {
    Picture p{"crown", 400, 400, {}};
    const Rgba gold = Hex(0xffc83d), band = Hex(0xe09b1a);
    p.layers.push_back(
        {Polygon(
             {{0.16, 0.3}, {0.12, 0.72}, {0.32, 0.52}, {0.5, 0.8}, {0.68, 0.52}, {0.88, 0.72}, {0.84, 0.3}}),
         gold});
    for (double x : {0.12, 0.5, 0.88})
        p.layers.push_back({Circle({x, x == 0.5 ? 0.82 : 0.74}, 0.045), gold});
    p.layers.push_back({Box({0.5, 0.27}, {0.36, 0.06}, 0.02), band});
    p.layers.push_back({Circle({0.5, 0.27}, 0.035), Hex(0xe8343a), false});
    p.layers.push_back({Circle({0.3, 0.27}, 0.028), Hex(0x4aa8ff), false});
    p.layers.push_back({Circle({0.7, 0.27}, 0.028), Hex(0x3ec46d), false});
    return p;
}

// The panel's button: green with a gift when the picture will be complete, blue with an arrow
// otherwise.
Picture ClaimButton() {
    Picture p{"claim_button", 300, 120, {}};
    p.layers.push_back({Box({0.5, 0.5}, {0.48, 0.44}, 0.2), Hex(0x3ec46d)});
    p.layers.push_back({Box({0.5, 0.42}, {0.1, 0.2}, 0.02), Hex(0xffffff)});
    p.layers.push_back({Box({0.5, 0.66}, {0.12, 0.06}, 0.02), Hex(0xffffff)});
    // Drawn last in the button's own green, so the ribbon looks like a gap through the white box
    // and lid.
    p.layers.push_back({Box({0.5, 0.5}, {0.02, 0.3}), Hex(0x3ec46d)});
    return p;
}

Picture NextButton() {
    Picture p{"next_button", 300, 120, {}};
    p.layers.push_back({Box({0.5, 0.5}, {0.48, 0.44}, 0.2), Hex(0x3d8bff)});
    p.layers.push_back({Box({0.46, 0.5}, {0.12, 0.06}), Hex(0xffffff)});
    // The arrowhead starts at 0.56 while the shaft runs to 0.58; the overlap leaves no seam
    // between them.
    p.layers.push_back({Polygon({{0.56, 0.28}, {0.7, 0.5}, {0.56, 0.72}}), Hex(0xffffff)});
    return p;
}

Picture Rays() {
    Picture p{"rays", 400, 400, {}};
    const Shape disc = Circle({0.5, 0.5}, 0.48);
    for (int i = 0; i < 12; ++i) {
        // Twelve rays start 30 degrees apart and each is about 12.9 degrees wide, leaving wider
        // gaps between them.
        const double a0 = i * M_PI / 6, a1 = a0 + M_PI / 14;
        const Vec c{0.5, 0.5};
        const Shape wedge =
            Polygon({c, {c.x + std::cos(a0), c.y + std::sin(a0)}, {c.x + std::cos(a1), c.y + std::sin(a1)}});
        // The wedge's far corners lie at radius 1, well beyond the disc, so the disc alone gives
        // each ray its round end at 0.48.
        p.layers.push_back({Intersect(wedge, disc), Hex(0xfff1b8, 0.55)});
    }
    p.layers.push_back({Circle({0.5, 0.5}, 0.16), Hex(0xfff8dc, 0.6)});
    return p;
}

// Made-up flags: stripes, a band and a disc or star in a few colour sets.
std::vector<Picture> Flags() {
    std::vector<Picture> flags;
    const std::uint32_t sets[][3] = {{0x2f5fd0, 0xffffff, 0xe8343a}, {0x3ec46d, 0xffe36a, 0x2a2d3a},
                                     {0xe8343a, 0xffffff, 0xe8343a}, {0xff9a2e, 0xffffff, 0x3ec46d},
                                     {0x2a2d3a, 0xe8343a, 0xffc83d}, {0x4aa8ff, 0xffffff, 0x4aa8ff}};
    for (int i = 0; i < 6; ++i) {
        Picture p{"flag_" + std::to_string(i + 1), 90, 60, {}};
        // Flags 1, 3 and 5 get vertical stripes, the others horizontal ones. With y up, the first
        // colour of a horizontal set is the bottom stripe.
        const bool vertical = i % 2 == 0;
        for (int s = 0; s < 3; ++s) {
            const double mid = (s + 0.5) / 3.0;
            p.layers.push_back(
                {vertical ? Box({mid, 0.5}, {1.0 / 6 + 0.002, 0.5}) : Box({0.5, mid}, {0.5, 1.0 / 6 + 0.002}),
                 Hex(sets[i][s])});
        }
        if (i >= 4)
            p.layers.push_back(
                {Star({0.5, 0.5}, 0.22, 0.09, 5), Hex(sets[i][2] == 0xffc83d ? 0xffffff : 0xffc83d)});
        else if (i == 1)
            p.layers.push_back({Circle({0.5, 0.5}, 0.14), Hex(0xe8343a)});
        flags.push_back(p);
    }
    return flags;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prize_art <data folder>\n");
        return 2;
    }
    const std::filesystem::path data = argv[1];
    // Write creates missing subfolders, but the data folder itself must exist, so a mistyped path
    // doesn't start a new tree.
    if (!std::filesystem::is_directory(data)) {
        std::fprintf(stderr, "prize_art: %s is not a folder\n", argv[1]);
        return 2;
    }
    const Rgba silhouette = Hex(0x2b3350);
    bool ok = true;
    for (const Picture& prize : {SportsCar(), Trophy(), Rocket(), Crown()}) {
        // Unlike &&, the &= still calls Write after a failure, so one bad file doesn't stop the
        // others; the exit code is then 1, while 2 means bad arguments.
        ok &= Write(data / "sprites/prizes" / (prize.name + ".png"), prize, nullptr);
        ok &= Write(data / "sprites/prizes" / (prize.name + "_masked.png"), prize, &silhouette);
    }
    for (const Picture& face : {ClaimButton(), NextButton(), Rays()})
        ok &= Write(data / "sprites/prize_panel" / (face.name + ".png"), face, nullptr);
    for (const Picture& flag : Flags())
        ok &= Write(data / "sprites/flags" / (flag.name + ".png"), flag, nullptr);
    return ok ? 0 : 1;
}
