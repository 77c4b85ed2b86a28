/*
 * Copies the bound framebuffer into memory and writes pixels of that kind to a PNG file through
 * stb_image_write, whose implementation is compiled in here with static linkage. Both functions
 * use four bytes per pixel in tightly packed rows, top row first, so the result of the read can go
 * straight to the writer.
 */
#include "platform/sdl/gles/Screenshot.h"

#include "platform/sdl/gles/Gl.h"

#include <algorithm>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace platform {

std::vector<std::uint8_t> ReadFramebuffer(const glm::ivec2& size) {
    const auto w = static_cast<std::size_t>(std::max(size.x, 0));
    const auto h = static_cast<std::size_t>(std::max(size.y, 0));
    std::vector<std::uint8_t> bottomUp(w * h * 4);
    if (bottomUp.empty()) return bottomUp;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<std::uint8_t> topDown(bottomUp.size());
    // glReadPixels delivers the bottom row first, so rows are copied in reverse: with h = 3,
    // output row 0 takes source row 2.
    const std::size_t row = w * 4;
    for (std::size_t y = 0; y < h; ++y)
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * row), row,
                    topDown.begin() + static_cast<std::ptrdiff_t>(y * row));
    for (std::size_t i = 3; i < topDown.size(); i += 4)
        topDown[i] = 255;
    return topDown;
}

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, const glm::ivec2& size,
              std::string& error) {
    // The encoder gets only a pointer, so a buffer shorter than size.x * size.y * 4 bytes must be
    // refused before the call.
    if (size.x <= 0 || size.y <= 0 || rgba.size() < static_cast<std::size_t>(size.x) * size.y * 4) {
        error = "nothing to write to " + path;
        return false;
    }
    if (!stbi_write_png(path.c_str(), size.x, size.y, 4, rgba.data(), size.x * 4)) {
        error = "cannot write the picture " + path;
        return false;
    }
    return true;
}

} // namespace platform
