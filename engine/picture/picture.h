// PNG and JPEG pictures to textures, and textures to PNG (disk cache, screenshots).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/picture/texture.h"

namespace engine::picture {

// Largest width or height accepted, in pixels: a picture from the network that claims more is
// refused before it can ask for gigabytes of pixels.
inline constexpr int maxSide = 8192;

struct Decoded {
    Texture texture;    // RGBA whatever the file held (grey, palette, 16 bits per channel)
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
};

Decoded decode(std::span<const std::uint8_t> bytes);
Decoded load(const std::filesystem::path& file);

// PNG file bytes; empty when the texture holds no whole picture (no pixels, or `rgba` not
// width x height x 4 bytes long).
std::vector<std::uint8_t> encodePng(const Texture& texture);

// Writes encodePng through a temporary file and a rename, so a crash never leaves half a
// picture under `file`. Returns the error text, empty on success.
std::string savePng(const Texture& texture, const std::filesystem::path& file);

}  // namespace engine::picture
