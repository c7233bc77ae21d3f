/*
 * Draws random floats from a range and prints its bounds in the shortest form that reads back as
 * the same float.
 */
#include <cassert>
#include <charconv>

#include "shell/behaviours/behaviours.h"

namespace shell {
namespace {

std::string shortest(float value) {
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, value);
    // `to_chars` writes no terminating zero, so the end pointer sets the length.
    return {buf, end.ptr};
}

}  // namespace

float MinMax::GetRandomValue() const {
    engine::App* app = engine::App::current();
    assert(app && "MinMax drawn outside any App");
    return app->random().range(Min, Max);
}

std::string MinMax::ToString() const {
    return "Min : " + shortest(Min) + ", Max : " + shortest(Max);
}

}  // namespace shell
