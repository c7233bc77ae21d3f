// Plain picture data shared by the UI, the HTTP client, the disk cache and the renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// RGBA, 8 bits per channel, rows top to bottom, no padding between rows.
struct Texture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::string name;

    bool empty() const { return width <= 0 || height <= 0; }
};

// A rectangle of a texture, in pixels from the top-left corner.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A picture as widgets and sprite renderers use it: a part of a shared texture with a pivot
// given as fractions of the rectangle (0.5, 0.5 is the centre).
struct Sprite {
    std::shared_ptr<const Texture> texture;
    PixelRect rect;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    std::string name;
};

}  // namespace engine
