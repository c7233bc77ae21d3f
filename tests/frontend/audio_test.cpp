// SDL_mixer playback on the dummy device, and silence when there is no device at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "frontend/audio.h"

namespace {

std::shared_ptr<const engine::SoundClip> asset(const char* name) {
    auto probed = engine::sound::load(std::string(ARCADE_ASSETS) + "/sounds/" + name);
    EXPECT_TRUE(probed.ok()) << probed.error;
    return std::make_shared<const engine::SoundClip>(std::move(probed.clip));
}

TEST(MixerAudio, PlaysStopsAndReplacesVoices) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    frontend::MixerAudio audio;
    ASSERT_FALSE(audio.silent()) << audio.status();
    auto music = asset("music_menu.ogg");
    auto hit = asset("bat_hit.wav");
    const int background = audio.play(music, 0.5f, true);
    const int effect = audio.play(hit, 1, true);
    ASSERT_NE(background, 0);
    ASSERT_NE(effect, 0);
    EXPECT_NE(background, effect);
    EXPECT_TRUE(audio.isPlaying(background));
    EXPECT_TRUE(audio.isPlaying(effect));
    audio.setVolume(background, 0.2f);
    audio.stop(effect);
    EXPECT_FALSE(audio.isPlaying(effect));
    EXPECT_TRUE(audio.isPlaying(background));
    audio.stopAll();
    EXPECT_FALSE(audio.isPlaying(background));
    EXPECT_FALSE(audio.isPlaying(12345));  // never handed out
}

TEST(MixerAudio, RefusesBytesThatAreNoSound) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    frontend::MixerAudio audio;
    auto junk = std::make_shared<engine::SoundClip>();
    junk->bytes = {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'};
    EXPECT_EQ(audio.play(junk, 1, false), 0);
    EXPECT_EQ(audio.play(std::make_shared<engine::SoundClip>(), 1, false), 0);
    EXPECT_EQ(audio.play(nullptr, 1, false), 0);
}

TEST(MixerAudio, WithoutADeviceEverythingPlaysSilence) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    frontend::MixerAudio audio;
    EXPECT_TRUE(audio.silent());
    EXPECT_FALSE(audio.status().empty());
    const int voice = audio.play(asset("music_menu.ogg"), 1, true);
    ASSERT_NE(voice, 0);
    EXPECT_TRUE(audio.isPlaying(voice));
    audio.stop(voice);
    EXPECT_FALSE(audio.isPlaying(voice));
}

}  // namespace
