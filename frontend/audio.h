// The App's sound through SDL_mixer: WAV, OGG and MP3 clips decoded from their bytes on first
// play and mixed on channels, one per playing source. Without a sound device every call still
// works and nothing is heard.
#pragma once

#include <memory>
#include <string>

#include "engine/media/media.h"

namespace frontend {

class MixerAudio : public engine::AudioBackend {
public:
    // Opens the default device at 44.1 kHz stereo.
    MixerAudio();
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // No device: silence. `status` says which device plays, or why none does.
    bool silent() const;
    const std::string& status() const;

    // A source plays one clip at a time: a new play replaces what it played. A clip that
    // does not decode plays nothing. Volume 0..1.
    void play(int source, const engine::AudioClip& clip, float volume, bool loop) override;
    void stop(int source) override;
    void setVolume(int source, float volume) override;
    bool isPlaying(int source) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace frontend
