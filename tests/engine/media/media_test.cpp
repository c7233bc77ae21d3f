#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/media/media.h"

using engine::App;
using engine::AudioClip;
using engine::GameObject;
using testing::ElementsAre;

namespace {
std::shared_ptr<const AudioClip> clip(const char* name, double seconds) {
    auto made = std::make_shared<AudioClip>();
    made->name = name;
    made->durationSeconds = seconds;
    return made;
}
}  // namespace

TEST(media, AudioSourcePlaysStopsAndEndsWithItsClip) {
    App app;
    auto& source = app.createObject("bat").addComponent<engine::AudioSource>();
    source.clip = clip("batHit", 0.5);
    source.play();
    EXPECT_TRUE(source.isPlaying());
    app.runFor(0.6);
    EXPECT_FALSE(source.isPlaying());
    source.setVolume(0.5f);
    source.play();
    source.stop();
    EXPECT_FALSE(source.isPlaying());
    auto* recording = engine::audio(app).recording();
    ASSERT_NE(recording, nullptr);
    EXPECT_THAT(recording->playedClips(), ElementsAre("batHit", "batHit"));
    EXPECT_EQ(recording->events()[1].volume, 0.5f);
}

TEST(media, DelayedPlayRunsOnRealTimeAndDisablingStops) {
    App app;
    auto& source = app.createObject("music").addComponent<engine::AudioSource>();
    source.clip = clip("menu", 0);
    source.loop = true;
    app.setTimeScale(0);
    source.playDelayed(0.5);
    app.runFor(0.4);
    EXPECT_FALSE(source.isPlaying());
    app.runFor(0.2);
    EXPECT_TRUE(source.isPlaying());
    source.setEnabled(false);
    EXPECT_FALSE(source.isPlaying());
}

TEST(media, AnimatorTriggersClipsAndFiresTimedEventsInScaledOrRealTime) {
    App app;
    GameObject& bowler = app.createObject("bowler");
    auto& animator = bowler.addComponent<engine::Animator>();
    int releases = 0;
    animator.addClip({"idle", 1, true, {}, ""});
    animator.addClip({"spin1", 1.0, false, {{0.6, [&] { ++releases; }}}, "idle"});
    animator.addTransition("spin1", "spin1");
    animator.setTrigger("spin1");
    app.runFor(0.5);
    EXPECT_EQ(animator.currentClip(), "spin1");
    EXPECT_FALSE(animator.isTriggerSet("spin1"));
    EXPECT_EQ(releases, 0);
    app.setTimeScale(0);
    app.runFor(1);
    EXPECT_EQ(releases, 0) << "a normal animator stands still while play is paused";
    animator.updateMode = engine::Animator::UpdateMode::UnscaledTime;
    app.runFor(0.2);
    EXPECT_EQ(releases, 1);
    app.runFor(0.5);
    EXPECT_EQ(animator.currentClip(), "idle");
    animator.setFloat("moving", 1.5f);
    animator.setBool("out", true);
    EXPECT_EQ(animator.getFloat("moving"), 1.5f);
    EXPECT_TRUE(animator.getBool("out"));
}

TEST(media, ParticlesTrailsAndLinesKeepTheirState) {
    App app;
    GameObject& ball = app.createObject("ball");
    auto& burst = ball.addComponent<engine::ParticleSystem>();
    burst.emit(10);
    EXPECT_EQ(burst.particleCount(), 10);
    app.runFor(1.1);
    EXPECT_EQ(burst.particleCount(), 0);
    burst.play();
    app.runFor(0.5);
    EXPECT_NEAR(burst.emittedTotal(), 15, 1);
    burst.stop();

    auto& trail = ball.addComponent<engine::TrailRenderer>();
    app.runFrames(3);
    EXPECT_EQ(trail.positions().size(), 3u);
    trail.clear();
    trail.emitting = false;
    app.step();
    EXPECT_TRUE(trail.positions().empty());

    auto& line = ball.addComponent<engine::LineRenderer>();
    line.setPositions({{0, 0, 0}, {1, 2, 3}});
    EXPECT_EQ(line.positionCount(), 2);
    EXPECT_EQ(line.getPosition(1), engine::Vec3(1, 2, 3));
    EXPECT_EQ(line.getPosition(5), engine::Vec3(0));
}
