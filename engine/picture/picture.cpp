/*
 * Converts between encoded picture bytes and RGBA textures with stb, and moves both to and from
 * disk. Reading goes from load through a memo to decode, and failures travel as text in Decoded.
 * Writing goes from savePng through encodePng, where an empty result stands for failure. The memo
 * inside load is the only state that outlives a call.
 */
#include "engine/picture/picture.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <climits>
#include <cstddef>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

#include "engine/core/file_memo.h"

namespace engine::picture {

namespace {

constexpr int rgbaChannels = 4;

// Testing empty() first rules out negative sides before the cast to an unsigned size. A 2 x 3
// texture must hold exactly 24 bytes.
bool wholePicture(const Texture& texture) {
    return !texture.empty() && texture.width <= maxSide && texture.height <= maxSide &&
           texture.rgba.size() == static_cast<std::size_t>(texture.width) * texture.height * 4;
}

std::size_t pixelBytes(const Decoded& decoded) {
    return decoded.texture.rgba.size();
}

// stb's write callback: context is the vector encodePng passed in, and each call adds its bytes at
// the end.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Decoded decode(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return {{}, "no picture data"};
    // stb takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > INT_MAX) return {{}, "picture data too large"};
    int width = 0;
    int height = 0;
    int channelsInFile = 0;
    // Asking for four channels makes stb convert whatever the file holds; channelsInFile receives
    // the original count, which is not used. The deleter frees stb's buffer on every way out.
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                              &channelsInFile, rgbaChannels),
        &stbi_image_free);
    if (!pixels) return {{}, std::string("cannot decode picture: ") + stbi_failure_reason()};
    Decoded result;
    result.texture.width = width;
    result.texture.height = height;
    result.texture.rgba.assign(pixels.get(),
                               pixels.get() + static_cast<std::size_t>(width) * height * 4);
    return result;
}

Decoded load(const std::filesystem::path& file) {
    // The module's pictures decode to a few MiB; downloaded ones come and go.
    static FileMemo<Decoded, &pixelBytes> decodedFiles(std::size_t{32} << 20);
    // The file is read on every call, so a missing one is reported even if it was decoded before.
    std::optional<std::vector<std::uint8_t>> bytes = readFileBytes(file);
    if (!bytes) return {{}, "cannot open " + file.string()};
    Decoded result = decodedFiles.get(file, std::move(*bytes),
                                      [](const std::vector<std::uint8_t>& b) { return decode(b); });
    // The path is added to this call's own result, after the memo has handed it over.
    if (!result.ok()) result.error += " (" + file.string() + ")";
    return result;
}

std::vector<std::uint8_t> encodePng(const Texture& texture) {
    std::vector<std::uint8_t> png;
    if (!wholePicture(texture)) return png;
    if (!stbi_write_png_to_func(&appendBytes, &png, texture.width, texture.height, rgbaChannels,
                                texture.rgba.data(), texture.width * rgbaChannels)) {
        // Drops whatever the callback had collected, so that callers see failure as empty.
        png.clear();
    }
    return png;
}

std::string savePng(const Texture& texture, const std::filesystem::path& file) {
    std::vector<std::uint8_t> png = encodePng(texture);
    if (png.empty()) return "texture holds no whole picture";
    std::filesystem::path partial = file;
    // Appends to the name itself: shot.png becomes shot.png.partial in the same folder, which
    // keeps the rename within one file system.
    partial += ".partial";
    {
        // The block closes the stream before the rename; Windows can refuse to rename an open
        // file.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
        // Stream errors stick, so this one check also catches a failed open or write.
        if (!out.flush()) return "cannot write " + partial.string();
    }
    std::error_code failure;
    std::filesystem::rename(partial, file, failure);
    if (failure) {
        // Reusing the error code is harmless, as the branch is already chosen and the message does
        // not read it.
        std::filesystem::remove(partial, failure);
        return "cannot write " + file.string();
    }
    return {};
}

}  // namespace engine::picture
