// Sound files as the engine keeps them: the file's bytes with their format and length. Nothing
// here decodes for playback; the desktop backend does that when a clip plays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

enum class SoundFormat { wav, mp3, other };

struct SoundClip {
    std::string name;
    SoundFormat format = SoundFormat::other;
    std::vector<std::uint8_t> bytes;  // the whole file
    double durationSeconds = 0;       // 0 when the file does not tell
    int sampleRate = 0;               // samples per second and channel
    int channels = 0;
};

namespace sound {

struct Probed {
    SoundClip clip;
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
};

// Format and length from the file's headers and frames (libsndfile); the clip keeps `bytes`.
// MP3 lengths honour the encoder's gapless header when there is one, else they count frames.
Probed probe(std::vector<std::uint8_t> bytes);
Probed load(const std::filesystem::path& file);  // the clip is named after the file's stem

}  // namespace sound
}  // namespace engine
