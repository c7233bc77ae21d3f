// Engine colours (floats 0..1) as the display's bytes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/math.h"
#include "frontend/text.h"

namespace frontend {

// Clamping before the cast keeps the result within a byte: 0.5 gives 127.5, which lround takes to
// 128, and 1.7 gives 255 where the cast alone would wrap.
inline std::uint8_t colorByte(float channel) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.f, 1.f) * 255));
}

inline Rgba rgbaOf(const engine::Color& color, float alpha) {
    return {colorByte(color.r), colorByte(color.g), colorByte(color.b), colorByte(alpha)};
}

inline Rgba rgbaOf(const engine::Color& color) {
    return rgbaOf(color, color.a);
}

}  // namespace frontend
