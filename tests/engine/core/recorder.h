// Test component that writes every lifecycle call it gets into a shared journal.
#pragma once

#include <string>
#include <vector>

#include "engine/core/app.h"

namespace enginetest {

using Journal = std::vector<std::string>;

// Holds a reference to the journal, so the journal must outlive the component, whose onDisable and
// onDestroy still write to it during teardown. Entries join label and call, as in "menu.start".
// fixedUpdate and update only raise counters and lateUpdate leaves no trace, so no per-frame
// entries appear.
class Recorder : public engine::Component {
public:
    Recorder(Journal& journal, std::string label) : journal_(journal), label_(std::move(label)) {}
    int updates = 0;
    int fixedUpdates = 0;

protected:
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void fixedUpdate() override { ++fixedUpdates; }
    void update() override { ++updates; }
    void lateUpdate() override {}
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }

private:
    void note(const char* what) { journal_.push_back(label_ + "." + what); }
    Journal& journal_;
    std::string label_;
};

}  // namespace enginetest
