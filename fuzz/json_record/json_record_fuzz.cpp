// Any text through the record reader: never a crash, and whatever a record reads survives a
// write and a second read unchanged.
#include "engine/json/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Root holds Branches and Branch holds Leaves, so one Root takes the reader through scalars,
// strings, an enum, nested records and lists of each. The jsonFields overloads tie members to
// keys. The entry point takes the same text down two paths, as a plain JSON tree and as a Root,
// and aborts on a broken promise in either.
enum class Kind : std::int32_t { none = 0, some = 1 };

struct Leaf {
    bool flag = false;
    std::uint32_t uid = 0;
    std::int64_t big = 0;
    float ratio = 0;
    std::string text;
    Kind kind = Kind::none;
    // Floating members compare with ==, so a NaN in a record would make it unequal to itself and
    // fail the round trip.
    bool operator==(const Leaf&) const = default;
};
struct Branch {
    std::int32_t id = 0;
    double time = 0;
    std::vector<Leaf> leaves;
    std::vector<std::int32_t> numbers;
    std::vector<std::string> words;
    Leaf leaf;
    bool operator==(const Branch&) const = default;
};
struct Root {
    std::string status;
    Branch data;
    std::vector<Branch> branches;
    bool operator==(const Root&) const = default;
};

// A member left out of this list would keep its default in both reads, so the final comparison
// would pass without testing it.
void jsonFields(engine::json::Fields& f, Leaf& r) {
    f("flag", r.flag);
    f("uid", r.uid);
    f("big", r.big);
    f("ratio", r.ratio);
    f("text", r.text);
    f("kind", r.kind);
}
void jsonFields(engine::json::Fields& f, Branch& r) {
    f("id", r.id);
    f("time", r.time);
    f("leaves", r.leaves);
    f("numbers", r.numbers);
    f("words", r.words);
    f("leaf", r.leaf);
}
void jsonFields(engine::json::Fields& f, Root& r) {
    f("status", r.status);
    f("data", r.data);
    f("branches", r.branches);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto root = engine::json::parse(text);
    if (root.ok()) {
        // The printed form of each member is JSON again.
        for (const char* key : {"status", "data", "branches"}) {
            std::string printed = root.value[key].printed();
            if (!printed.empty() && !engine::json::parse(printed).ok()) std::abort();
        }
    }
    // Whether this first read succeeded is not asked: whatever value it leaves, after a failure
    // too, has to write out and read back equal.
    auto first = engine::json::parseRecord<Root>(text);
    auto second = engine::json::parseRecord<Root>(engine::json::writeRecord(first.value));
    if (!second.ok() || !(second.value == first.value)) std::abort();
    return 0;
}
