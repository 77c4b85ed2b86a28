#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// RGBA pixels of the framebuffer now bound, rows from the top (as a picture file has them), alpha
// forced opaque: the window's own alpha means nothing.
std::vector<std::uint8_t> ReadFramebuffer(const glm::ivec2& size);
// False with a message when the file cannot be written.
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, const glm::ivec2& size,
              std::string& error);

} // namespace platform
