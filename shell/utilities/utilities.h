// Text, number and list helpers that the launch manager offers to every component.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/json/json.h"
#include "engine/picture/texture.h"

namespace shell {

// Coin and count display: 999, 1.5k, 2k, 1.5l (lakh), 10l, 10000000.
std::string FormatNumber(double num);

// At most 8 characters, else the first 8 and a full stop. Counts Unicode code points, so a
// multi-byte letter of a Hindi or accented name is never cut in half.
std::string trimmedName(std::string_view _name);

// The clean-up every remote picture address gets: drops the JSON-escaped scheme "http:\/\/",
// then every backslash, and writes spaces as "%20".
std::string cleanPictureAddress(std::string_view url);

// cleanPictureAddress, then "http://" in front unless the result already names a scheme.
std::string getStringifyURl(std::string_view url);

// Default decimal form of a double: integral values without a fraction, otherwise up to 15
// significant digits.
std::string defaultDecimal(double value);

// Readers of one member of a parsed JSON object: `_defaultVal` when `key` is absent, else the
// member's text parsed, with 0 (false) when it does not parse. The member's text is a string's
// content (escapes decoded) or the printed JSON of any other value; the number readers also
// strip double quotes from both ends. A boolean must be a JSON true or false.
bool BOOL_ParseAndGetValue(const engine::json::Node& obj, std::string_view key, bool _defaultVal);
std::int32_t INT_ParseAndGetValue(const engine::json::Node& obj, std::string_view key,
                                  std::int32_t _defaultVal);
std::int64_t LONG_ParseAndGetValue(const engine::json::Node& obj, std::string_view key,
                                   std::int64_t _defaultVal);
float FLOAT_ParseAndGetValue(const engine::json::Node& obj, std::string_view key,
                             float _defaultVal);
std::string STRING_ParseAndGetValue(const engine::json::Node& obj, std::string_view key,
                                    std::string_view _defaultVal);

// Decimal text as an int32 (surrounding blanks and a sign allowed); nothing when the whole text
// is not such a number ("12abc", "", out of range). The module's one integer reader.
std::optional<std::int32_t> parseInt32(std::string_view text);
// The same, 0 when it does not parse.
std::int32_t parseInt32OrZero(std::string_view text);

// Eight hexadecimal digits, byte pairs red, green, blue, alpha ("ff8800ff"); nothing for any
// other text.
std::optional<engine::Color> parseHexColor(std::string_view hex);

// The cubic Bezier point (1-t)^3 p0 + 3(1-t)^2 t p1 + 3(1-t) t^2 p2 + t^3 p3.
engine::Vec3 CalculateBezierPoint(float t, engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2,
                                  engine::Vec3 p3);

// `segmentsCount` evenly spaced points of the curve through the 4 control points, both ends
// included. Empty unless there are exactly 4 points and at least 2 segments.
std::vector<engine::Vec3> AddCurve(std::span<const engine::Vec3> points, int segmentsCount);

// A sprite covering the whole texture, pivot at the centre.
engine::Sprite CreateSpriteFromTexture(std::shared_ptr<const engine::Texture> texture);

// A new texture of the target size, each pixel (x, y) a bilinear sample of the source at
// (x / targetWidth, y / targetHeight) with edges clamped. Empty for an empty source or a
// target size below 1.
engine::Texture ScaleTexture(const engine::Texture& source, int targetWidth, int targetHeight);

// In-place shuffles. `drawIndex(lo, hi)` returns an integer drawn uniformly from [lo, hi).
template <class T, class DrawIndex>
void ShuffleArray(std::span<T> array, DrawIndex&& drawIndex) {
    const std::size_t n = array.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto j =
            static_cast<std::size_t>(drawIndex(static_cast<int>(i), static_cast<int>(n)));
        std::swap(array[i], array[j]);
    }
}

// Walks from the back and never moves element 0: callers keep a fixed first entry.
template <class T, class DrawIndex>
void ShuffleList(std::vector<T>& list, DrawIndex&& drawIndex) {
    const std::size_t n = list.size();
    for (std::size_t i = n > 0 ? n - 1 : 0; i >= 1; --i) {
        const auto j =
            static_cast<std::size_t>(drawIndex(static_cast<int>(i), static_cast<int>(n)));
        std::swap(list[i], list[j]);
    }
}

}  // namespace shell
