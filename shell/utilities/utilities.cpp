#include "shell/utilities/utilities.h"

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

}  // namespace shell
