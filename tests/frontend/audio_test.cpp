// SDL_mixer playback on the dummy device, and silence when there is no device at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/media/media.h"
#include "frontend/audio.h"

namespace {

// Loads a sound from the assets folder. A failed load is reported as a test failure but does not
// stop the test, which goes on with whatever clip came back.
std::shared_ptr<const engine::AudioClip> asset(const char* name) {
    auto probed = engine::sound::load(std::string(ARCADE_ASSETS) + "/sounds/" + name);
    EXPECT_TRUE(probed.ok()) << probed.error;
    return std::make_shared<const engine::AudioClip>(std::move(probed.clip));
}

TEST(MixerAudio, SourcesPlayStopAndReplaceTheirClips) {
    // Has to come before the MixerAudio is built, because SDL reads the variable when it picks its
    // audio driver. The final 1 overwrites a value left by another test in the same process.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    frontend::MixerAudio audio;
    ASSERT_FALSE(audio.silent()) << audio.status();
    const auto music = asset("music_menu.ogg");
    const auto hit = asset("bat_hit.wav");
    // The first argument names the source that later calls refer to. The clips loop, so they
    // cannot run out before the checks.
    audio.play(1, *music, 0.5f, true);
    audio.play(2, *hit, 1, true);
    EXPECT_TRUE(audio.isPlaying(1));
    EXPECT_TRUE(audio.isPlaying(2));
    audio.setVolume(1, 0.2f);
    audio.stop(2);
    EXPECT_FALSE(audio.isPlaying(2));
    EXPECT_TRUE(audio.isPlaying(1));
    audio.play(1, *hit, 1, true);  // replaces the music
    EXPECT_TRUE(audio.isPlaying(1));
    audio.stop(1);
    EXPECT_FALSE(audio.isPlaying(1));
    EXPECT_FALSE(audio.isPlaying(99));  // never played
}

TEST(MixerAudio, BytesThatAreNoSoundPlayNothing) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    frontend::MixerAudio audio;
    engine::AudioClip junk;
    junk.name = "junk";
    junk.bytes = {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'};
    audio.play(1, junk, 1, true);
    EXPECT_FALSE(audio.isPlaying(1));
    // A clip without any bytes must be turned down just like one with unusable bytes.
    audio.play(2, engine::AudioClip{}, 1, true);
    EXPECT_FALSE(audio.isPlaying(2));
}

TEST(MixerAudio, WithoutADeviceTheAppStillPlaysAlong) {
    // SDL knows no driver of this name, so opening the device fails.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    engine::App app;
    auto backend = std::make_unique<frontend::MixerAudio>();
    EXPECT_TRUE(backend->silent());
    EXPECT_FALSE(backend->status().empty());
    // Ownership passes to the app here, so the backend has to be questioned before this line.
    engine::audio(app).setBackend(std::move(backend));
    auto& source = app.createObject("music").addComponent<engine::AudioSource>();
    source.clip = asset("music_menu.ogg");
    source.loop = true;
    source.play();
    app.step();
    // The source keeps its own account of a clip of known length.
    EXPECT_TRUE(source.isPlaying());
    source.stop();
    EXPECT_FALSE(source.isPlaying());
}

}  // namespace
