/*
 * Turns a sound file's bytes into a clip with its format, rate, channels and length, by letting
 * libsndfile open those bytes in memory. A load reads the file, passes the bytes through a
 * process-wide memo to probe, then adds the name or path. Failures travel back as text in the
 * result.
 */
#include "engine/sound/sound.h"

#include <sndfile.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>

#include "engine/core/file_memo.h"

namespace engine::sound {

namespace {

std::size_t clipBytes(const Probed& probed) {
    return probed.clip.bytes.size();
}

// libsndfile reads through these callbacks straight from the clip's bytes.
struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    // Stays between 0 and the byte count: seek refuses targets outside and read stops at the end.
    sf_count_t position = 0;
};

MemoryFile& memory(void* file) {
    return *static_cast<MemoryFile*>(file);
}

sf_count_t length(void* file) {
    return static_cast<sf_count_t>(memory(file).bytes.size());
}

// With 100 bytes, -10 from the end lands on 90; a target of 101 returns -1 and leaves the position
// alone.
sf_count_t seek(sf_count_t offset, int whence, void* file) {
    MemoryFile& m = memory(file);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m.position : length(file);
    sf_count_t target = base + offset;
    if (target < 0 || target > length(file)) return -1;
    m.position = target;
    return target;
}

sf_count_t read(void* out, sf_count_t count, void* file) {
    MemoryFile& m = memory(file);
    // At position 96 of 100, a request for 10 bytes gets 4; at the end it gets 0.
    sf_count_t n = std::clamp<sf_count_t>(count, 0, length(file) - m.position);
    std::memcpy(out, m.bytes.data() + m.position, static_cast<std::size_t>(n));
    m.position += n;
    return n;
}

sf_count_t tell(void* file) {
    return memory(file).position;
}

SoundFormat formatOf(const SF_INFO& info) {
    switch (info.format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
            return SoundFormat::wav;
        case SF_FORMAT_MPEG:
            return (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_MPEG_LAYER_III
                       ? SoundFormat::mp3
                       : SoundFormat::other;
        default:
            return SoundFormat::other;
    }
}

}  // namespace

Probed probe(std::vector<std::uint8_t> bytes) {
    MemoryFile file{bytes, 0};
    SF_VIRTUAL_IO io{&length, &seek, &read, nullptr, &tell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, decltype(&sf_close)> sound(
        sf_open_virtual(&io, SFM_READ, &info, &file), &sf_close);
    // Without a handle, libsndfile reports the error of the failed open.
    if (!sound) return {{}, std::string("cannot read sound: ") + sf_strerror(nullptr)};

    Probed result;
    result.clip.format = formatOf(info);
    result.clip.sampleRate = info.samplerate;
    result.clip.channels = info.channels;
    // A frame count at the type's maximum marks an unknown length, so the duration stays 0.
    // Otherwise 66150 frames at 44100 Hz give 1.5 seconds.
    bool lengthKnown = info.frames > 0 && info.frames != std::numeric_limits<sf_count_t>::max();
    if (lengthKnown && info.samplerate > 0) {
        result.clip.durationSeconds = static_cast<double>(info.frames) / info.samplerate;
    }
    // Closed before the bytes move away, because its callbacks read through a span over them.
    sound.reset();
    result.clip.bytes = std::move(bytes);
    return result;
}

Probed load(const std::filesystem::path& file) {
    // A clip keeps its file's bytes: the module's sounds are a few MiB.
    static FileMemo<Probed, &clipBytes> probedFiles(std::size_t{32} << 20);
    // Read on every call, even for a file probed before; an unreadable one returns without
    // touching the memo.
    std::optional<std::vector<std::uint8_t>> bytes = readFileBytes(file);
    if (!bytes) return {{}, "cannot open " + file.string()};
    Probed result = probedFiles.get(file, std::move(*bytes),
                                    [](const std::vector<std::uint8_t>& b) { return probe(b); });
    // The probe sees only bytes, so the file's name and path are added here.
    if (result.ok())
        result.clip.name = file.stem().string();
    else
        result.error += " (" + file.string() + ")";
    return result;
}

}  // namespace engine::sound
