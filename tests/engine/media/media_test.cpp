/*
 * Runs an App by frames or by seconds and checks what its audio sources, animators, particle
 * systems, trails and lines report afterwards. Each test builds its own App, adds components to
 * new objects and reads their state between runs, so a check depends on the time that earlier
 * lines have already run. Sound is judged by the recording of started clips. A time scale of zero
 * separates what follows play time from what follows real time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/media/media.h"

using engine::App;
using engine::AudioClip;
using engine::GameObject;
using testing::ElementsAre;

namespace {
// A name and a length are enough for these tests, so no sound data is loaded. The clip is filled
// in first and then shared as const.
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
    // 0.6 s runs past the end of the 0.5 s clip, so the source stops without a call to stop().
    app.runFor(0.6);
    EXPECT_FALSE(source.isPlaying());
    source.setVolume(0.5f);
    source.play();
    source.stop();
    EXPECT_FALSE(source.isPlaying());
    auto* recording = engine::audio(app).recording();
    ASSERT_NE(recording, nullptr);
    // Stopping does not take a play back out of the recording, so both starts are listed.
    EXPECT_THAT(recording->playedClips(), ElementsAre("batHit", "batHit"));
    // Index 1 is the second play, which came after the volume was set.
    EXPECT_EQ(recording->events()[1].volume, 0.5f);
}

TEST(media, DelayedPlayRunsOnRealTimeAndDisablingStops) {
    App app;
    auto& source = app.createObject("music").addComponent<engine::AudioSource>();
    source.clip = clip("menu", 0);
    source.loop = true;
    // Play time stands still from here on, so the 0.5 s delay can only run out on real time: 0.4 s
    // is too early, 0.6 s is past it.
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
    // The event is due 0.6 s into a clip of 1 s that does not loop, and "idle" follows when it
    // ends.
    animator.addClip({"spin1", 1.0, false, {{0.6, [&] { ++releases; }}}, "idle"});
    animator.addTransition("spin1", "spin1");
    animator.setTrigger("spin1");
    app.runFor(0.5);
    EXPECT_EQ(animator.currentClip(), "spin1");
    // Taking the transition uses the trigger up.
    EXPECT_FALSE(animator.isTriggerSet("spin1"));
    EXPECT_EQ(releases, 0);
    app.setTimeScale(0);
    app.runFor(1);
    EXPECT_EQ(releases, 0) << "a normal animator stands still while play is paused";
    animator.updateMode = engine::Animator::UpdateMode::UnscaledTime;
    // The clip stood at 0.5 s through the pause; 0.2 s of real time brings it to 0.7 s, past the
    // event at 0.6 s.
    app.runFor(0.2);
    EXPECT_EQ(releases, 1);
    // Now 1.2 s in, beyond the clip's length of 1 s, so "idle" has taken over.
    app.runFor(0.5);
    EXPECT_EQ(animator.currentClip(), "idle");
    animator.setFloat("moving", 1.5f);
    animator.setBool("out", true);
    EXPECT_EQ(animator.getFloat("moving"), 1.5f);
    EXPECT_TRUE(animator.getBool("out"));
}

// A trigger no transition names stays set; the transitions take set triggers one a frame,
// whenever a trigger or a transition appears.
TEST(media, AnimatorTransitionsTakeSetTriggersOneAFrameWheneverTheyAppear) {
    App app;
    auto& animator = app.createObject("umpire").addComponent<engine::Animator>();
    for (const char* clip : {"idle", "four", "six"}) animator.addClip({clip, 1, true, {}, ""});
    animator.setTrigger("six");
    app.runFrames(3);
    EXPECT_EQ(animator.currentClip(), "idle");
    EXPECT_TRUE(animator.isTriggerSet("six"));
    // The trigger was set frames ago and is still waiting, so a transition added late takes it on
    // the next frame.
    animator.addTransition("six", "six");
    app.runFrames(1);
    EXPECT_EQ(animator.currentClip(), "six");
    animator.addTransition("four", "four");
    animator.play("idle");
    animator.setTrigger("four");
    // Set after "four", yet it wins: its transition was added first, and that order decides, not
    // the order of setting.
    animator.setTrigger("six");
    app.runFrames(1);
    EXPECT_EQ(animator.currentClip(), "six");  // the first transition whose trigger is set
    app.runFrames(1);
    EXPECT_EQ(animator.currentClip(), "four");
    EXPECT_FALSE(animator.isTriggerSet("four") || animator.isTriggerSet("six"));
}

TEST(media, ParticlesTrailsAndLinesKeepTheirState) {
    App app;
    GameObject& ball = app.createObject("ball");
    auto& burst = ball.addComponent<engine::ParticleSystem>();
    // Adds the particles at once, with no play() and no frame in between.
    burst.emit(10);
    EXPECT_EQ(burst.particleCount(), 10);
    app.runFor(1.1);
    EXPECT_EQ(burst.particleCount(), 0);
    burst.play();
    app.runFor(0.5);
    // The total also counts particles that are gone: 10 from emit() and about 5 from half a second
    // of playing. The margin of 1 allows for where the frames fall.
    EXPECT_NEAR(burst.emittedTotal(), 15, 1);
    burst.stop();

    auto& trail = ball.addComponent<engine::TrailRenderer>();
    app.runFrames(3);
    // The trail gains a point a frame, even though the ball stands still.
    EXPECT_EQ(trail.positions().size(), 3u);
    trail.clear();
    // Without this the next step would add a point to the trail just cleared.
    trail.emitting = false;
    app.step();
    EXPECT_TRUE(trail.positions().empty());

    auto& line = ball.addComponent<engine::LineRenderer>();
    line.setPositions({{0, 0, 0}, {1, 2, 3}});
    EXPECT_EQ(line.positionCount(), 2);
    EXPECT_EQ(line.getPosition(1), engine::Vec3(1, 2, 3));
    // An index past the end gives the zero vector.
    EXPECT_EQ(line.getPosition(5), engine::Vec3(0));
}

TEST(media, ParticlesFlyFromTheirObjectAndFallWithGravity) {
    App app;
    GameObject& fountain = app.createObject("fountain");
    fountain.transform().setPosition({1, 2, 3});
    auto& straight = fountain.addComponent<engine::ParticleSystem>();
    // With no spread the particle leaves straight up, so x must stay at 1 and y can be worked out
    // by hand.
    straight.coneAngle = 0;
    straight.startSpeed = 2;
    straight.gravityModifier = 1;
    straight.emit(1);
    ASSERT_EQ(straight.particles().size(), 1u);
    EXPECT_EQ(straight.particles()[0].position, engine::Vec3(1, 2, 3));
    app.runFor(0.2);
    const engine::Particle& flown = straight.particles()[0];
    EXPECT_NEAR(flown.position.x, 1, 1e-4);
    // Up at 2 m/s against gravity: about 0.4 - 0.2 m after 0.2 s.
    EXPECT_NEAR(flown.position.y, 2 + 0.4 - 0.5 * 9.81 * 0.04, 0.03);
    EXPECT_NEAR(flown.velocity.y, 2 - 9.81 * 0.2, 0.05);
    EXPECT_NEAR(straight.ageOf(flown), 0.2, 0.02);

    // A wide cone spreads the particles; the same seed replays the same directions and the
    // game's own random sequence is untouched.
    auto spray = [&](std::uint64_t seed) {
        // A new object for each call, so that the seed is the one thing that can differ between
        // two sprays.
        GameObject& object = app.createObject("spray");
        auto& system = object.addComponent<engine::ParticleSystem>();
        system.coneAngle = 90;
        system.randomSeed = seed;
        system.emit(20);
        std::vector<engine::Vec3> velocities;
        for (const engine::Particle& p : system.particles()) velocities.push_back(p.velocity);
        return velocities;
    };
    // Draws from a temporary Random made from the app's, so the check itself does not move the
    // game's sequence on.
    const double gameDraw = engine::Random(app.random()).value();
    const auto first = spray(7);
    EXPECT_EQ(first, spray(7));
    EXPECT_NE(first, spray(8));
    EXPECT_EQ(engine::Random(app.random()).value(), gameDraw);
    float lowest = 1;
    for (const engine::Vec3& v : first) {
        EXPECT_NEAR(engine::length(v), 2, 1e-4);
        EXPECT_GE(v.y, -1e-4);  // within 90 degrees of up
        // The speed is 2, so y / 2 is the cosine of the angle from straight up.
        lowest = std::min(lowest, v.y / 2);
    }
    // The cosine of 45 degrees is about 0.707, so at least one of the 20 directions leans further
    // than that.
    EXPECT_LT(lowest, 0.7f);
}

TEST(media, TrailWidthAndColourRunFromTheNewestPointToTheOldest) {
    App app;
    auto& trail = app.createObject("ball").addComponent<engine::TrailRenderer>();
    trail.startWidth = 0.2f;
    trail.endWidth = 0;
    trail.startColor = engine::Color::fromBytes(255, 0, 0);
    trail.endColor = engine::Color{0, 0, 1, 0};
    EXPECT_FLOAT_EQ(trail.widthAt(0), 0.2f);
    // Halfway between 0.2 and 0.
    EXPECT_FLOAT_EQ(trail.widthAt(0.5f), 0.1f);
    EXPECT_FLOAT_EQ(trail.widthAt(2), 0);  // clamped past the tail
    EXPECT_EQ(trail.colorAt(0), engine::Color::fromBytes(255, 0, 0));
    // The four channels blend alike, alpha included: opaque red and clear blue meet at 0.5, 0,
    // 0.5, 0.5.
    EXPECT_EQ(trail.colorAt(0.5f), (engine::Color{0.5f, 0, 0.5f, 0.5f}));
}
