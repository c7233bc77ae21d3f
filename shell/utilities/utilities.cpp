#include "shell/utilities/utilities.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace shell {
namespace {

std::string fixedDecimals(double value, int decimals) {
    char buf[64];
    const auto end =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return {buf, end.ptr};
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string defaultDecimal(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return fixedDecimals(value, 0);
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return {buf, end.ptr};
}

std::string FormatNumber(double num) {
    if (num < 1000) return defaultDecimal(num);
    if (num < 100000) {
        const bool noHundreds = static_cast<std::int64_t>(num / 100) % 10 == 0;
        return fixedDecimals(num / 1000, noHundreds ? 0 : 1) + "k";
    }
    if (num < 10000000) {
        const bool wholeLakh = std::fmod(num / 10000, 10) == 0;
        return fixedDecimals(num / 100000, wholeLakh ? 0 : 1) + "l";
    }
    return defaultDecimal(num);
}

std::string trimmedName(std::string_view _name) {
    constexpr int kMaxLetters = 8;
    int letters = 0;
    for (std::size_t i = 0; i < _name.size(); ++i) {
        const bool startsLetter = (static_cast<unsigned char>(_name[i]) & 0xC0) != 0x80;
        if (startsLetter && letters++ == kMaxLetters) return std::string(_name.substr(0, i)) + ".";
    }
    return std::string(_name);
}

std::string cleanPictureAddress(std::string_view url) {
    std::string clean(url);
    replaceAll(clean, "http:\\/\\/", "");
    std::erase(clean, '\\');
    replaceAll(clean, " ", "%20");
    return clean;
}

std::string getStringifyURl(std::string_view url) {
    std::string clean = cleanPictureAddress(url);
    // An https address keeps its own scheme instead of getting a second one in front.
    const bool hasScheme =
        clean.find("http://") != std::string::npos || clean.find("https://") != std::string::npos;
    return hasScheme ? clean : "http://" + clean;
}

engine::Sprite CreateSpriteFromTexture(std::shared_ptr<const engine::Texture> texture) {
    engine::Sprite sprite;
    if (texture) {
        sprite.rect = {0, 0, texture->width, texture->height};
        sprite.name = texture->name;
    }
    sprite.texture = std::move(texture);
    return sprite;
}

namespace {

// One axis of a bilinear lookup: the two neighbouring texels and the weight of the second.
struct Tap {
    int near = 0;
    int far = 0;
    float weight = 0;
};

Tap bilinearTap(float fraction, int size) {
    const float texel = std::clamp(fraction * size - 0.5f, 0.0f, float(size - 1));
    Tap tap;
    tap.near = static_cast<int>(texel);
    tap.far = std::min(tap.near + 1, size - 1);
    tap.weight = texel - tap.near;
    return tap;
}

}  // namespace

engine::Texture ScaleTexture(const engine::Texture& source, int targetWidth, int targetHeight) {
    engine::Texture out;
    if (source.empty() || targetWidth < 1 || targetHeight < 1) return out;
    out.width = targetWidth;
    out.height = targetHeight;
    out.name = source.name;
    out.rgba.resize(std::size_t(targetWidth) * targetHeight * 4);
    auto at = [&](int x, int y, int channel) {
        return float(source.rgba[(std::size_t(y) * source.width + x) * 4 + channel]);
    };
    for (int y = 0; y < targetHeight; ++y) {
        const Tap ty = bilinearTap(float(y) / targetHeight, source.height);
        for (int x = 0; x < targetWidth; ++x) {
            const Tap tx = bilinearTap(float(x) / targetWidth, source.width);
            for (int c = 0; c < 4; ++c) {
                const float top =
                    std::lerp(at(tx.near, ty.near, c), at(tx.far, ty.near, c), tx.weight);
                const float bottom =
                    std::lerp(at(tx.near, ty.far, c), at(tx.far, ty.far, c), tx.weight);
                out.rgba[(std::size_t(y) * targetWidth + x) * 4 + c] =
                    static_cast<std::uint8_t>(std::lround(std::lerp(top, bottom, ty.weight)));
            }
        }
    }
    return out;
}

}  // namespace shell
