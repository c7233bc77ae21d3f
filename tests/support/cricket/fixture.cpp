/*
 * Sets up an App for a batting game up to the point where a match scene can be loaded: scenes and
 * templates registered, the settings object made, and the player, coins, language and stored
 * values filled in from the options. Registration must come first, because the settings object is
 * instantiated from a template found by name. The constructor template is defined here and not in
 * the header, so another game needs its own explicit instantiation.
 */
#include "tests/support/cricket/fixture.h"

#include "engine/storage/storage.h"
#include "match/screens/screens.h"
#include "shell/launch/launch.h"

namespace crickettest {

template <class G>
GameField<G>::GameField(const FieldOptions& options,
                        const std::function<void(engine::App&)>& registerScenes,
                        std::vector<shell::Challenge> levels, const std::string& hintKey)
    : LaunchedApp("cricket", options.seed) {
    engine::App& app = this->app();
    engine::App::Scope scope(app);
    registerScenes(app);
    match::screens::ScreenValues<G> values;
    // The levels are captured by value, so the callback does not depend on the constructor's
    // parameter.
    values.settings = [levels](match::GS<G>& settings) {
        settings._challengeList = levels;
        settings.ballingType = "fast";
    };
    match::screens::registerTemplates<G>(app, values);
    const std::string settingsTemplate = std::string(G::profile().prefix) + "GS";
    app.build([&] {
        settings_ = app.instantiate(settingsTemplate)->template getComponent<match::GS<G>>();
    });
    settings_->totalBall = options.totalBall;
    settings_->_gameMode = options.mode;
    shell::game_utility& launcher = *shell::game_utility::Inst;
    launcher.playerData._loginID = kLocalLogin;
    launcher.playerData._playerCoins = 1000;  // enough for the stake of a match
    if (options.language != launcher.gameLanguage) {
        launcher.gameLanguage = options.language;
        launcher.updatelanguage();
    }
    engine::storedSettings(app).setInt(std::string(G::profile().challengeKey), options.level);
    // Stored data starts out in a new temporary folder, so unless this key is written the game
    // counts as never played.
    if (options.hintSeen) engine::storedSettings(app).setString(hintKey, "1");
}

void flatGround(engine::App& app) {
    engine::GameObject& ground = app.createObject("ground");
    ground.setTag("Ground");
    ground.addComponent<engine::PlaneCollider>().material.bounciness = 0.3f;
}

template class GameField<match::Cricket>;
template class GameField<match::Pogwick>;

FieldApp::FieldApp(const FieldOptions& options)
    : GameField(
          options,
          [field = options.field](engine::App& app) { scenes::registerCricketScenes(app, field); },
          scenes::zandorChallengeLevels(), "crickethint") {}

}  // namespace crickettest
