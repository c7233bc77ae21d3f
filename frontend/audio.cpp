#include "frontend/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace frontend {

namespace {

constexpr int channelCount = 32;

int mixerVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
}

}  // namespace

struct MixerAudio::Impl {
    bool open = false;
    std::string status;
    struct Decoded {
        std::weak_ptr<const engine::SoundClip> clip;
        Mix_Chunk* chunk;
    };
    std::unordered_map<const engine::SoundClip*, Decoded> decoded;
    struct Voice {
        int channel = -1;     // -1 in silence
        Uint64 endsAtMs = 0;  // silence only; 0 = loops
    };
    std::unordered_map<int, Voice> voices;
    int channelOwner[channelCount] = {};  // voice id per channel, 0 when free
    int nextVoice = 1;

    ~Impl() {
        if (open) {
            Mix_HaltChannel(-1);
            for (auto& entry : decoded) Mix_FreeChunk(entry.second.chunk);
            Mix_CloseAudio();
            Mix_Quit();
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // A chunk must not be freed while a channel still plays it.
    static void freeChunk(Mix_Chunk* chunk) {
        for (int channel = 0; channel < channelCount; ++channel) {
            if (Mix_GetChunk(channel) == chunk) Mix_HaltChannel(channel);
        }
        Mix_FreeChunk(chunk);
    }

    Mix_Chunk* chunkOf(const std::shared_ptr<const engine::SoundClip>& clip) {
        if (auto found = decoded.find(clip.get()); found != decoded.end()) {
            if (!found->second.clip.expired()) return found->second.chunk;
            freeChunk(found->second.chunk);  // the address now holds another clip
            decoded.erase(found);
        }
        if (clip->bytes.empty()) return nullptr;
        SDL_RWops* source =
            SDL_RWFromConstMem(clip->bytes.data(), static_cast<int>(clip->bytes.size()));
        Mix_Chunk* chunk = source ? Mix_LoadWAV_RW(source, 1) : nullptr;
        if (!chunk) return nullptr;
        decoded.emplace(clip.get(), Decoded{clip, chunk});
        return chunk;
    }

    // Voices whose channel went quiet or was taken by a newer voice are over.
    bool channelStillOurs(int voice, const Voice& state) const {
        return state.channel >= 0 && channelOwner[state.channel] == voice &&
               Mix_Playing(state.channel);
    }
};

MixerAudio::MixerAudio() : impl_(std::make_unique<Impl>()) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        impl_->status = std::string("no audio: ") + SDL_GetError();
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
    impl_->status = std::string("sound on ") +
                    (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
}

MixerAudio::~MixerAudio() = default;

bool MixerAudio::silent() const {
    return !impl_->open;
}
const std::string& MixerAudio::status() const {
    return impl_->status;
}

int MixerAudio::play(const std::shared_ptr<const engine::SoundClip>& clip, float volume,
                     bool loop) {
    if (!clip) return 0;
    if (impl_->voices.size() > 2 * channelCount) {
        std::erase_if(impl_->voices, [&](const auto& entry) { return !isPlaying(entry.first); });
    }
    const int voice = impl_->nextVoice++;
    if (!impl_->open) {
        const Uint64 length = static_cast<Uint64>(std::max(0.0, clip->durationSeconds) * 1000);
        impl_->voices[voice] = {-1, loop ? 0 : SDL_GetTicks64() + length};
        return voice;
    }
    Mix_Chunk* chunk = impl_->chunkOf(clip);
    if (!chunk) return 0;
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= channelCount) return 0;  // every channel busy
    Mix_Volume(channel, mixerVolume(volume));
    impl_->channelOwner[channel] = voice;
    impl_->voices[voice] = {channel, 0};
    return voice;
}

void MixerAudio::stop(int voice) {
    auto found = impl_->voices.find(voice);
    if (found == impl_->voices.end()) return;
    if (impl_->channelStillOurs(voice, found->second)) Mix_HaltChannel(found->second.channel);
    impl_->voices.erase(found);
}

void MixerAudio::stopAll() {
    if (impl_->open) Mix_HaltChannel(-1);
    impl_->voices.clear();
}

void MixerAudio::setVolume(int voice, float volume) {
    auto found = impl_->voices.find(voice);
    if (found != impl_->voices.end() && impl_->channelStillOurs(voice, found->second)) {
        Mix_Volume(found->second.channel, mixerVolume(volume));
    }
}

bool MixerAudio::isPlaying(int voice) const {
    auto found = impl_->voices.find(voice);
    if (found == impl_->voices.end()) return false;
    const Impl::Voice& state = found->second;
    if (state.channel < 0) return state.endsAtMs == 0 || SDL_GetTicks64() < state.endsAtMs;
    return impl_->channelStillOurs(voice, state);
}

}  // namespace frontend
