// Paints the interface's icons into PNGs under data/sprites/icons/: the sound and vibration
// buttons (a speaker and a phone, each with an "off" stroke), the coin, the MAX sign and a buy
// zone's price pad (its frame and the fill that shows what is paid). Each icon is a few shapes
// given as signed distances, drawn four times over per pixel for smooth edges. Run it again after
// changing a shape:  build/dev/icon_painter [data/sprites/icons]
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Vec {
    float x, y;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(Vec a, float s) { return {a.x * s, a.y * s}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
float Length(Vec a) { return std::sqrt(Dot(a, a)); }

struct Colour {
    float r, g, b, a;
};

Colour Hex(unsigned rgb, float alpha = 1.0f) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgb & 0xff) / 255.0f, alpha};
}

// Distances in the icon's own units: (0, 0) top left, (1, 1) bottom right; negative inside.
using Shape = std::function<float(Vec)>;

Shape Circle(Vec c, float r) {
    return [=](Vec p) { return Length(p - c) - r; };
}
Shape Ring(Vec c, float r, float width) {
    return [=](Vec p) { return std::fabs(Length(p - c) - r) - 0.5f * width; };
}
Shape RoundedBox(Vec c, Vec half, float radius) {
    return [=](Vec p) {
        const Vec q{std::fabs(p.x - c.x) - half.x + radius, std::fabs(p.y - c.y) - half.y + radius};
        const Vec outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
        return Length(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
    };
}
// A line from a to b with round ends.
Shape Stroke(Vec a, Vec b, float width) {
    return [=](Vec p) {
        const Vec ab = b - a;
        const float t = std::clamp(Dot(p - a, ab) / Dot(ab, ab), 0.0f, 1.0f);
        return Length(p - (a + ab * t)) - 0.5f * width;
    };
}
// A convex polygon, corners clockwise on screen (y down).
Shape Polygon(std::vector<Vec> corners) {
    return [=](Vec p) {
        float d = -1e9f;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const Vec a = corners[i];
            const Vec b = corners[(i + 1) % corners.size()];
            const Vec edge = b - a;
            const Vec normal = Vec{edge.y, -edge.x} * (1.0f / Length(edge));
            d = std::max(d, Dot(p - a, normal));
        }
        return d;
    };
}
// An arc of a ring: the part of `ring` within `halfAngle` radians of the direction `towards`.
Shape Arc(Vec c, float r, float width, float towards, float halfAngle) {
    return [=](Vec p) {
        const Vec d = p - c;
        float a = std::atan2(d.y, d.x) - towards;
        while (a > 3.14159265f) a -= 6.2831853f;
        while (a < -3.14159265f) a += 6.2831853f;
        const float ring = std::fabs(Length(d) - r) - 0.5f * width;
        const float ends = (std::fabs(a) - halfAngle) * Length(d);
        return std::max(ring, ends);
    };
}
Shape Union(Shape a, Shape b) {
    return [=](Vec p) { return std::min(a(p), b(p)); };
}
Shape Minus(Shape a, Shape b) {
    return [=](Vec p) { return std::max(a(p), -b(p)); };
}

class Canvas {
public:
    Canvas(int width, int height) : w_(width), h_(height), pixels_(static_cast<std::size_t>(width * height) * 4, 0.0f) {}

    // Paints `shape` over what is there (straight alpha).
    void Fill(const Shape& shape, Colour c) {
        const float aspect = static_cast<float>(w_) / static_cast<float>(h_);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                float cover = 0.0f;
                for (int s = 0; s < 4; ++s) {
                    const float sx = (static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(s % 2)) / static_cast<float>(w_);
                    const float sy = (static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(s / 2)) / static_cast<float>(h_);
                    if (shape({sx * aspect, sy}) <= 0.0f) cover += 0.25f;
                }
                if (cover <= 0.0f) continue;
                float* px = &pixels_[static_cast<std::size_t>(y * w_ + x) * 4];
                const float a = c.a * cover;
                const float out = a + px[3] * (1.0f - a);
                for (int i = 0; i < 3; ++i) {
                    const float src = i == 0 ? c.r : i == 1 ? c.g : c.b;
                    px[i] = out > 0.0f ? (src * a + px[i] * px[3] * (1.0f - a)) / out : 0.0f;
                }
                px[3] = out;
            }
    }

    bool Save(const std::string& path) const {
        std::vector<std::uint8_t> bytes(pixels_.size());
        for (std::size_t i = 0; i < pixels_.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(std::lround(std::clamp(pixels_[i], 0.0f, 1.0f) * 255.0f));
        return stbi_write_png(path.c_str(), w_, h_, 4, bytes.data(), w_ * 4) != 0;
    }

private:
    int w_, h_;
    std::vector<float> pixels_;
};

const Colour kWhite = Hex(0xffffff);
const Colour kShade = Hex(0x000000, 0.18f);

// A round button: a darker rim below, the face, the glyph in white.
void Button(Canvas& c, Colour face, Colour rim) {
    c.Fill(Circle({0.5f, 0.53f}, 0.47f), rim);
    c.Fill(Circle({0.5f, 0.49f}, 0.46f), face);
}

Shape Speaker() {
    return Union(RoundedBox({0.3f, 0.49f}, {0.07f, 0.09f}, 0.02f),
                 Polygon({{0.3f, 0.4f}, {0.5f, 0.24f}, {0.5f, 0.74f}, {0.3f, 0.58f}}));
}

Shape Phone() {
    return Minus(RoundedBox({0.5f, 0.49f}, {0.14f, 0.24f}, 0.05f),
                 Union(RoundedBox({0.5f, 0.46f}, {0.1f, 0.16f}, 0.015f), Circle({0.5f, 0.67f}, 0.025f)));
}

// The "off" stroke: white with a dark edge, so that it reads over the glyph.
void OffStroke(Canvas& c, Colour face) {
    c.Fill(Stroke({0.24f, 0.24f}, {0.76f, 0.76f}, 0.15f), face);
    c.Fill(Stroke({0.26f, 0.26f}, {0.74f, 0.74f}, 0.075f), kWhite);
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : std::string(FACTORY_DATA_DIR) + "/sprites/icons";
    std::filesystem::create_directories(dir);
    const int size = 128;
    bool ok = true;
    auto save = [&](const Canvas& c, const char* name) {
        const std::string path = dir + "/" + name;
        if (!c.Save(path)) {
            std::fprintf(stderr, "icon_painter: cannot write %s\n", path.c_str());
            ok = false;
        } else {
            std::printf("%s\n", path.c_str());
        }
    };

    const Colour on = Hex(0x3d8bfd), onRim = Hex(0x2563c9);
    const Colour off = Hex(0x8a8f99), offRim = Hex(0x60646d);
    for (bool enabled : {true, false}) {
        Canvas c(size, size);
        Button(c, enabled ? on : off, enabled ? onRim : offRim);
        c.Fill(Speaker(), kWhite);
        if (enabled) {
            c.Fill(Arc({0.48f, 0.49f}, 0.12f, 0.055f, 0.0f, 0.75f), kWhite);
            c.Fill(Arc({0.48f, 0.49f}, 0.22f, 0.055f, 0.0f, 0.8f), kWhite);
        } else {
            OffStroke(c, off);
        }
        save(c, enabled ? "sound_on.png" : "sound_off.png");
    }
    for (bool enabled : {true, false}) {
        Canvas c(size, size);
        Button(c, enabled ? on : off, enabled ? onRim : offRim);
        c.Fill(Phone(), kWhite);
        if (enabled) {
            for (float side : {-1.0f, 1.0f}) {
                c.Fill(Arc({0.5f, 0.49f}, 0.22f, 0.045f, side > 0 ? 0.0f : 3.14159f, 0.45f), kWhite);
                c.Fill(Arc({0.5f, 0.49f}, 0.3f, 0.045f, side > 0 ? 0.0f : 3.14159f, 0.4f), kWhite);
            }
        } else {
            OffStroke(c, off);
        }
        save(c, enabled ? "vibration_on.png" : "vibration_off.png");
    }
    {
        // The coin: a gold disc with a darker rim, a raised inner ring and a shine.
        Canvas c(size, size);
        c.Fill(Circle({0.5f, 0.53f}, 0.46f), Hex(0xc98a12));
        c.Fill(Circle({0.5f, 0.49f}, 0.45f), Hex(0xffc83d));
        c.Fill(Ring({0.5f, 0.49f}, 0.33f, 0.05f), Hex(0xe3a21f));
        c.Fill(Stroke({0.5f, 0.3f}, {0.5f, 0.68f}, 0.075f), Hex(0xe3a21f));
        c.Fill(Stroke({0.42f, 0.38f}, {0.58f, 0.38f}, 0.06f), Hex(0xe3a21f));
        c.Fill(Stroke({0.42f, 0.6f}, {0.58f, 0.6f}, 0.06f), Hex(0xe3a21f));
        c.Fill(Arc({0.5f, 0.49f}, 0.39f, 0.04f, -2.3f, 0.45f), Hex(0xfff3b0, 0.9f));
        save(c, "coin.png");
    }
    {
        // The MAX sign's plate (the word is the sign's own text): red, with a lighter band on top
        // and a dark base, wider than tall.
        Canvas c(256, 104);
        c.Fill(RoundedBox({1.23f, 0.55f}, {1.2f, 0.44f}, 0.3f), Hex(0x9e1f1f));
        c.Fill(RoundedBox({1.23f, 0.48f}, {1.19f, 0.43f}, 0.3f), Hex(0xe23b3b));
        c.Fill(RoundedBox({1.23f, 0.3f}, {1.05f, 0.14f}, 0.14f), Hex(0xff7a6e, 0.55f));
        save(c, "max_sign.png");
    }
    {
        // A buy zone's price pad, seen from above: a dashed frame on a dark plate with a coin, and
        // the fill that grows over it as money is paid in.
        Canvas back(size, size);
        back.Fill(RoundedBox({0.5f, 0.5f}, {0.48f, 0.48f}, 0.12f), Hex(0x1d2330, 0.55f));
        for (int i = 0; i < 4; ++i) {
            const float t = 0.2f + 0.2f * static_cast<float>(i);
            back.Fill(Stroke({t, 0.06f}, {t + 0.1f, 0.06f}, 0.045f), kWhite);
            back.Fill(Stroke({t, 0.94f}, {t + 0.1f, 0.94f}, 0.045f), kWhite);
            back.Fill(Stroke({0.06f, t}, {0.06f, t + 0.1f}, 0.045f), kWhite);
            back.Fill(Stroke({0.94f, t}, {0.94f, t + 0.1f}, 0.045f), kWhite);
        }
        back.Fill(Circle({0.5f, 0.42f}, 0.14f), Hex(0xffc83d));
        back.Fill(Ring({0.5f, 0.42f}, 0.1f, 0.025f), Hex(0xe3a21f));
        save(back, "price_pad.png");
        Canvas fill(size, size);
        fill.Fill(RoundedBox({0.5f, 0.5f}, {0.48f, 0.48f}, 0.12f), Hex(0x43c463, 0.85f));
        save(fill, "price_pad_fill.png");
    }
    return ok ? 0 : 1;
}
