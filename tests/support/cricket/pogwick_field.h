// One App with Pogwick's scenes and settings object on the virtual clock (no relay).
#pragma once

#include "games/cricket/pogwick/pogwick.h"
#include "scenes/pogwick/pogwick_scenes.h"
#include "tests/support/cricket/fixture.h"

namespace pogwicktest {

using crickettest::FieldOptions;
using crickettest::kLocalLogin;

class PogwickApp : public crickettest::GameField<match::Pogwick> {
public:
    explicit PogwickApp(const FieldOptions& options = {}, const scenes::PogwickField& field = {})
        : GameField(
              options, [field](engine::App& app) { scenes::registerPogwickScenes(app, field); },
              scenes::pogwickChallengeLevels(), "pogwickhint") {}
};

}  // namespace pogwicktest
