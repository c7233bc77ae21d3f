// Step cost of both physics worlds with many moving bodies, and of one App frame whose fixed
// step syncs as many scene objects with the 3D world. Run: build/bin/physics_bench
#include <benchmark/benchmark.h>

#include <array>

#include "engine/physics2d/physics2d.h"
#include "engine/physics3d/physics3d.h"

namespace {

constexpr float kStep = 0.02f;

// Balls bouncing inside a walled yard with a ground plane and a row of trigger zones.
void world3dStep(benchmark::State& state) {
    using namespace engine::physics3d;
    World world;
    Shape plane;
    plane.kind = ShapeKind::Plane;
    world.createBody({}, std::span(&plane, 1));
    for (int side = 0; side < 4; ++side) {
        BodyDesc wall;
        float offset = side < 2 ? -10.0f : 10.0f;
        wall.position = side % 2 ? glm::vec3(offset, 2, 0) : glm::vec3(0, 2, offset);
        Shape box;
        box.kind = ShapeKind::Box;
        box.halfExtents = side % 2 ? glm::vec3(0.5f, 2, 10) : glm::vec3(10, 2, 0.5f);
        world.createBody(wall, std::span(&box, 1));
    }
    for (int i = 0; i < 10; ++i) {
        BodyDesc zone;
        zone.position = {-9.0f + 2.0f * float(i), 1, 0};
        Shape box;
        box.kind = ShapeKind::Box;
        box.halfExtents = {0.9f, 1, 9};
        box.trigger = true;
        world.createBody(zone, std::span(&box, 1));
    }
    for (int i = 0; i < state.range(0); ++i) {
        BodyDesc ball;
        ball.type = BodyType::Dynamic;
        ball.canSleep = false;
        ball.restitution = 0.8f;
        ball.position = {float(i % 15) - 7.0f, 1.0f + float(i / 15), float(i % 7) - 3.0f};
        Shape sphere;
        sphere.radius = 0.2f;
        BodyId id = world.createBody(ball, std::span(&sphere, 1));
        world.setVelocity(id, {float(i % 5) - 2.0f, 0, float(i % 3) - 1.0f});
    }
    std::size_t events = 0;
    for (auto _ : state) {
        world.step(kStep);
        events += world.events().size();
    }
    state.counters["events/step"] = benchmark::Counter(double(events) / double(state.iterations()));
}
BENCHMARK(world3dStep)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// Discs on a walled top-down table, as in the hockey and football mini-games.
void world2dStep(benchmark::State& state) {
    using namespace engine::physics2d;
    World world(glm::vec2(0.0f));
    for (int side = 0; side < 4; ++side) {
        BodyDesc wall;
        wall.type = BodyType::Static;
        float offset = side < 2 ? -10.0f : 10.0f;
        wall.position = side % 2 ? glm::vec2(offset, 0) : glm::vec2(0, offset);
        Shape box;
        box.kind = ShapeKind::Box;
        box.halfExtents = side % 2 ? glm::vec2(0.5f, 10) : glm::vec2(10, 0.5f);
        world.createBody(wall, std::span(&box, 1));
    }
    for (int i = 0; i < state.range(0); ++i) {
        BodyDesc disc;
        disc.position = {float(i % 19) - 9.0f, float(i / 19) - 9.0f};
        disc.velocity = {float(i % 5) - 2.0f, float(i % 3) - 1.0f};
        Shape circle;
        circle.radius = 0.3f;
        circle.bounciness = 0.9f;
        world.createBody(disc, std::span(&circle, 1));
    }
    for (auto _ : state) world.step(kStep);
}
BENCHMARK(world2dStep)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

// One App frame of one fixed step with n ball objects: the world step plus the object sync.
void physics3dFrame(benchmark::State& state) {
    using namespace engine;
    AppConfig config;
    config.frameSeconds = kStep;
    App app(config);
    app.createObject("Ground").addComponent<PlaneCollider>();
    for (int i = 0; i < state.range(0); ++i) {
        GameObject& ball = app.createObject("Ball");
        ball.transform().setPosition({float(i % 15) - 7.0f, 1.0f + float(i / 15), 0.0f});
        ball.addComponent<SphereCollider>().radius = 0.2f;
        ball.addComponent<RigidBody>().canSleep = false;
    }
    for (auto _ : state) app.step();
}
BENCHMARK(physics3dFrame)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
