// Sound through SDL_mixer: WAV, OGG and MP3 clips decoded from their bytes on first play and
// mixed on channels. Without a sound device every call still works and plays silence.
#pragma once

#include <memory>
#include <string>

#include "engine/sound/sound.h"

namespace frontend {

class MixerAudio {
public:
    // Opens the default device at 44.1 kHz stereo.
    MixerAudio();
    ~MixerAudio();
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // No device (or no decoder): nothing is heard. `status` says why.
    bool silent() const;
    const std::string& status() const;

    // A voice id (never 0), or 0 when the clip cannot be decoded; in silence every play gets
    // an id that reports playing for the clip's length, so game code sees the same states.
    // `volume` 0..1.
    int play(const std::shared_ptr<const engine::SoundClip>& clip, float volume, bool loop);
    void stop(int voice);
    void stopAll();
    void setVolume(int voice, float volume);
    bool isPlaying(int voice) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace frontend
