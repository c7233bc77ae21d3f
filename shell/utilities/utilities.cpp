/*
 * Converts between raw data and what the screens use: numbers, names and addresses to text, JSON
 * members and typed text to values, and control points or pixels to curves and scaled textures.
 * The functions keep no state and report bad input through their results, as an empty optional, a
 * zero or an empty object. The number readers all end in parseWhole, so a change to what it
 * accepts reaches the JSON readers and the plain integer parsers alike.
 */
#include "shell/utilities/utilities.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <type_traits>

#include "engine/text/utf8.h"

namespace shell {
namespace {

// The buffer bounds the input: a fixed form longer than 64 characters does not fit. The callers
// here pass magnitudes below 1e15 with at most one decimal.
std::string fixedDecimals(double value, int decimals) {
    char buf[64];
    const auto end =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return {buf, end.ptr};
}

// The search resumes behind the inserted text, so a replacement is never scanned again. `from`
// must not be empty, since an empty match is found at every position and the loop would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

// Whole values below 1e15 are printed in fixed form, because the general form may choose an
// exponent. Fifteen digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
std::string defaultDecimal(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return fixedDecimals(value, 0);
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return {buf, end.ptr};
}

std::string FormatNumber(double num) {
    // Negative numbers also leave here, so they are never shortened: -5000 prints as "-5000".
    if (num < 1000) return defaultDecimal(num);
    if (num < 100000) {
        // Looks only at the hundreds digit: 1500 / 100 is 15, whose last digit 5 asks for a
        // decimal, "1.5k"; 2050 gives 20, so it prints "2k".
        const bool noHundreds = static_cast<std::int64_t>(num / 100) % 10 == 0;
        return fixedDecimals(num / 1000, noHundreds ? 0 : 1) + "k";
    }
    if (num < 10000000) {
        // Here the remainder keeps its fraction, so only an exact multiple of 100000 drops the
        // decimal: 150000 leaves 5 and prints "1.5l", 1000000 leaves 0 and prints "10l".
        const bool wholeLakh = std::fmod(num / 10000, 10) == 0;
        return fixedDecimals(num / 100000, wholeLakh ? 0 : 1) + "l";
    }
    return defaultDecimal(num);
}

std::string trimmedName(std::string_view _name) {
    constexpr int kMaxLetters = 8;
    // Exactly 8 letters pass unchanged; a ninth costs one letter and adds the stop, so "Abcdefghi"
    // becomes "Abcdefgh.".
    if (engine::utf8::length(_name) <= kMaxLetters) return std::string(_name);
    return std::string(_name.substr(0, engine::utf8::prefixBytes(_name, kMaxLetters))) + ".";
}

std::string cleanPictureAddress(std::string_view url) {
    std::string clean(url);
    // Must run before the backslashes are erased, because the pattern contains them. An escaped
    // "https" scheme does not match; it only loses its backslashes and stays in place.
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

namespace {

std::string memberText(const engine::json::Node& member) {
    return member.kind() == engine::json::Kind::string ? member.text() : member.printed();
}

// `what` is a set of characters, not a prefix. Text made up wholly of them gives an empty view,
// and past that check the last search is sure to find something.
std::string_view trimmed(std::string_view text, std::string_view what) {
    const auto first = text.find_first_not_of(what);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(what) - first + 1);
}

// The whole text as a number, as an invariant-culture parse reads it: blanks around it and a
// leading sign are allowed, anything else left over fails.
template <class T>
std::optional<T> parseWhole(std::string_view text) {
    text = trimmed(text, " \t\r\n");
    // from_chars accepts a minus sign but no plus, so the plus is removed first.
    if (text.starts_with('+')) text.remove_prefix(1);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing `end` with the end of the text rejects leftovers: "12abc" stops after 12 and fails
    // as a whole, and so does "12.5" read as an integer.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars also reads "inf" and "nan" as floating-point values; neither counts as a
        // number here.
        if (!std::isfinite(value)) return std::nullopt;
    }
    return value;
}

template <class T>
T parseOrZero(std::string_view text) {
    return parseWhole<T>(text).value_or(T{});
}

// T follows the type of the fallback, which is how the public readers select 32-bit, 64-bit or
// float parsing. The fallback serves an absent key only: a member holding null or a word gives 0.
template <class T>
T numberMember(const engine::json::Node& obj, std::string_view key, T fallback) {
    if (!obj.has(key)) return fallback;
    return parseOrZero<T>(trimmed(memberText(obj[key]), "\""));
}

}  // namespace

bool BOOL_ParseAndGetValue(const engine::json::Node& obj, std::string_view key, bool _defaultVal) {
    if (!obj.has(key)) return _defaultVal;
    // The text "true" prints with its quotes and so never parses as a boolean.
    const engine::json::Node member = obj[key];
    return member.kind() == engine::json::Kind::boolean && member.printed() == "true";
}

std::int32_t INT_ParseAndGetValue(const engine::json::Node& obj, std::string_view key,
                                  std::int32_t _defaultVal) {
    return numberMember(obj, key, _defaultVal);
}

std::int64_t LONG_ParseAndGetValue(const engine::json::Node& obj, std::string_view key,
                                   std::int64_t _defaultVal) {
    return numberMember(obj, key, _defaultVal);
}

float FLOAT_ParseAndGetValue(const engine::json::Node& obj, std::string_view key,
                             float _defaultVal) {
    return numberMember(obj, key, _defaultVal);
}

// Nothing is trimmed here, unlike in the number readers, and a value that is not a string comes
// back as its JSON text: 5 gives "5".
std::string STRING_ParseAndGetValue(const engine::json::Node& obj, std::string_view key,
                                    std::string_view _defaultVal) {
    return obj.has(key) ? memberText(obj[key]) : std::string(_defaultVal);
}

std::optional<std::int32_t> parseInt32(std::string_view text) {
    return parseWhole<std::int32_t>(text);
}

std::int32_t parseInt32OrZero(std::string_view text) {
    return parseOrZero<std::int32_t>(text);
}

std::optional<engine::Color> parseHexColor(std::string_view hex) {
    // Checked up front because from_chars would take a minus sign, reading "-f" as -15. The
    // unsigned char parameter matters too: isxdigit is undefined for negative values, which plain
    // char can hold.
    const bool allDigits =
        std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
    if (hex.size() != 8 || !allDigits) return std::nullopt;
    int bytes[4];
    for (int i = 0; i < 4; ++i) {
        const char* first = hex.data() + 2 * i;
        const auto [end, error] = std::from_chars(first, first + 2, bytes[i], 16);
        if (error != std::errc() || end != first + 2) return std::nullopt;
    }
    return engine::Color::fromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// The four weights add up to 1 for any t, apart from rounding; at t = 0.5 they are 0.125, 0.375,
// 0.375 and 0.125. At 0 and 1 the result is p0 and p3.
engine::Vec3 CalculateBezierPoint(float t, engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2,
                                  engine::Vec3 p3) {
    const float u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

std::vector<engine::Vec3> AddCurve(std::span<const engine::Vec3> points, int segmentsCount) {
    std::vector<engine::Vec3> curve;
    if (points.size() != 4 || segmentsCount < 2) return curve;
    curve.reserve(std::size_t(segmentsCount));
    for (int i = 0; i < segmentsCount; ++i) {
        // Dividing by one less than the count makes the last point land on t = 1: 5 points use 0,
        // 0.25, 0.5, 0.75 and 1. This is why a count of 1 is refused above.
        const float t = float(i) / float(segmentsCount - 1);
        curve.push_back(CalculateBezierPoint(t, points[0], points[1], points[2], points[3]));
    }
    return curve;
}

engine::Sprite CreateSpriteFromTexture(std::shared_ptr<const engine::Texture> texture) {
    engine::Sprite sprite;
    if (texture) {
        sprite.rect = {0, 0, texture->width, texture->height};
        sprite.name = texture->name;
    }
    // Moved last, since the size and name are read through the pointer above.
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

// Texel centres lie at half positions, hence the 0.5: fraction 0.5 of 4 texels gives 1.5, so
// texels 1 and 2 are mixed equally. The clamp holds both indices inside the row, and `size` must
// be at least 1 for its bounds to be in order.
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
    // Each channel, alpha included, is mixed along x in two rows and then along y. Widening 2
    // texels to 4 puts the samples at 0, 0, 0.5 and 1: the first texel twice, an even mix, then
    // the second.
    for (int y = 0; y < targetHeight; ++y) {
        const Tap ty = bilinearTap(float(y) / targetHeight, source.height);
        for (int x = 0; x < targetWidth; ++x) {
            const Tap tx = bilinearTap(float(x) / targetWidth, source.width);
            for (int c = 0; c < 4; ++c) {
                const float top =
                    std::lerp(at(tx.near, ty.near, c), at(tx.far, ty.near, c), tx.weight);
                const float bottom =
                    std::lerp(at(tx.near, ty.far, c), at(tx.far, ty.far, c), tx.weight);
                // Mixing stays between the source bytes, so the rounded value fits a byte again.
                // The index is computed in size_t so that large textures do not overflow int.
                out.rgba[(std::size_t(y) * targetWidth + x) * 4 + c] =
                    static_cast<std::uint8_t>(std::lround(std::lerp(top, bottom, ty.weight)));
            }
        }
    }
    return out;
}

}  // namespace shell
