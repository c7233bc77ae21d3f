#include "frontend/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace frontend {

namespace {

constexpr int channelCount = 32;
// Decoded clips kept at most; past it the ones not playing are freed (voice packs come and go).
constexpr std::size_t chunkLimit = 128;

int mixerVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
}

// Clips reach the backend by reference, so a decoded chunk is known by its clip's name and a
// digest of its bytes: a clip freed and another made at the same address is not mistaken
// for it.
std::size_t digestOf(const engine::AudioClip& clip) {
    const std::string_view bytes(reinterpret_cast<const char*>(clip.bytes.data()),
                                 clip.bytes.size());
    constexpr std::size_t sample = 4096;
    std::size_t digest = std::hash<std::string_view>{}(bytes.substr(0, sample));
    if (bytes.size() > sample)
        digest ^= std::hash<std::string_view>{}(bytes.substr(bytes.size() - sample)) * 31;
    return digest ^ (bytes.size() * 1315423911u) ^ std::hash<std::string>{}(clip.name);
}

}  // namespace

struct MixerAudio::Impl {
    bool open = false;
    std::string status;
    std::unordered_map<std::size_t, Mix_Chunk*> chunks;  // by digest
    std::unordered_map<int, int> channelOf;              // source to channel
    int sourceOn[channelCount];                          // channel to source; -1 when free

    Impl() { std::fill(std::begin(sourceOn), std::end(sourceOn), -1); }

    ~Impl() {
        if (open) {
            Mix_HaltChannel(-1);
            for (auto& entry : chunks) Mix_FreeChunk(entry.second);
            Mix_CloseAudio();
            Mix_Quit();
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    Mix_Chunk* chunkOf(const engine::AudioClip& clip) {
        const std::size_t digest = digestOf(clip);
        if (auto found = chunks.find(digest); found != chunks.end()) return found->second;
        if (clip.bytes.empty() || clip.bytes.size() > static_cast<std::size_t>(INT32_MAX))
            return nullptr;
        SDL_RWops* source =
            SDL_RWFromConstMem(clip.bytes.data(), static_cast<int>(clip.bytes.size()));
        Mix_Chunk* chunk = source ? Mix_LoadWAV_RW(source, 1) : nullptr;  // decodes a copy
        if (!chunk) return nullptr;
        if (chunks.size() >= chunkLimit) freeIdleChunks();
        chunks.emplace(digest, chunk);
        return chunk;
    }

    void freeIdleChunks() {
        std::erase_if(chunks, [](const auto& entry) {
            for (int channel = 0; channel < channelCount; ++channel) {
                if (Mix_Playing(channel) && Mix_GetChunk(channel) == entry.second) return false;
            }
            Mix_FreeChunk(entry.second);
            return true;
        });
    }

    // The channel still plays for `source`: it has not ended or been taken by another.
    int liveChannel(int source) const {
        const auto found = channelOf.find(source);
        if (found == channelOf.end()) return -1;
        const int channel = found->second;
        return sourceOn[channel] == source && Mix_Playing(channel) ? channel : -1;
    }
};

MixerAudio::MixerAudio() : impl_(std::make_unique<Impl>()) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        impl_->status = std::string("no audio, playing silence: ") + SDL_GetError();
        return;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        impl_->status = std::string("no sound device, playing silence: ") + Mix_GetError();
        Mix_Quit();
        return;
    }
    Mix_AllocateChannels(channelCount);
    impl_->open = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    impl_->status = std::string("sound through ") + (driver ? driver : "an unnamed driver");
}

MixerAudio::~MixerAudio() = default;

bool MixerAudio::silent() const {
    return !impl_->open;
}
const std::string& MixerAudio::status() const {
    return impl_->status;
}

void MixerAudio::play(int source, const engine::AudioClip& clip, float volume, bool loop) {
    if (!impl_->open) return;
    stop(source);
    Mix_Chunk* chunk = impl_->chunkOf(clip);
    if (!chunk) return;
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= channelCount) return;  // every channel busy: this one is lost
    Mix_Volume(channel, mixerVolume(volume));
    impl_->sourceOn[channel] = source;
    impl_->channelOf[source] = channel;
}

void MixerAudio::stop(int source) {
    if (!impl_->open) return;
    if (const int channel = impl_->liveChannel(source); channel >= 0) {
        Mix_HaltChannel(channel);
        impl_->sourceOn[channel] = -1;
    }
    impl_->channelOf.erase(source);
}

void MixerAudio::setVolume(int source, float volume) {
    if (!impl_->open) return;
    if (const int channel = impl_->liveChannel(source); channel >= 0) {
        Mix_Volume(channel, mixerVolume(volume));
    }
}

bool MixerAudio::isPlaying(int source) const {
    return impl_->open && impl_->liveChannel(source) >= 0;
}

}  // namespace frontend
