/*
 * Runs a pushing match in which two wrestlers shift along y and leaving the band costs the round.
 * Taps reach a wrestler through the binding that spawn puts on its button, while an AI wrestler
 * moves itself on each physics step. Both kinds report to updateScore, which accepts one point per
 * round, clears the wrestlers and either declares the result or schedules InitPlayers for the next
 * round.
 */
#include "rallyon/mupo/mupo.h"

namespace rallyon {
namespace {

constexpr double kRemoveDelay = 0.3;
constexpr double kShrinkSeconds = 0.3;
constexpr double kNextPointDelay = 1;
constexpr int kPointValue = 5;
constexpr float kAiPlusFactor = 0.035f;

// Restores the starting x and z on each move, so a collision can't leave a wrestler off its line
// for long.
void moveTo(engine::Transform& transform, engine::Vec3 initial, float y) {
    transform.setPosition({initial.x, y, initial.z});
}

}  // namespace

void Mupo_TapButton::update() {
    if (!binding || app().timeScale() == 0) return;
    const engine::Input& input = engine::input(app());
    const auto* rect = gameObject().getComponent<engine::RectTransform>();
    // The key counts at most once a frame, but each finger that lands on the button adds a tap, so
    // two fingers landing together shove twice.
    int taps = key && input.getKeyDown(*key) ? 1 : 0;
    for (const engine::Touch& touch : input.touches())
        if (touch.phase == engine::TouchPhase::Began && rect &&
            rect->screenRect().contains(touch.position))
            ++taps;
    // A binding may be dropped by the first tap's point, so each tap checks it again.
    for (int i = 0; i < taps && binding; ++i) binding();
}

// --- wrestlers

void Mupo_PlayerMovement::awake() {
    initPosition = transform().position();
}

void Mupo_PlayerMovement::onForceAdd() {
    const float shove = app().random().range(min, max);
    const float y = transform().position().y;
    moveTo(transform(), initPosition, isOpponentPlayer ? y - shove : y + shove);
}

void Mupo_PlayerMovement::fixedUpdate() {
    Mupo_UI* game = Mupo_UI::Inst;
    // This repeats on each physics step while the wrestler is outside; isScoreUpdate in the screen
    // makes the repeats harmless to the score.
    if (game && !Mupo_UI::insideBand(transform().position().y))
        game->updateScore(isOpponentPlayer ? "Opp" : "User");
}

void Mupo_PlayerMovement::onCollisionEnter2D(const engine::Collision&) {
    if (Mupo_UI* game = Mupo_UI::Inst) game->playOpppsSFX();
}

void Mupo_AiScript::awake() {
    initPosition = transform().position();
    // Drawn once per wrestler: 6 to 9 out of 0 to 9, four in ten, get the larger bonus.
    // fixedUpdate adds the bonus on four steps in ten, so 0.035 comes to about 0.014 a step on
    // average.
    if (app().random().range(0, 10) >= 6) plusFactor = kAiPlusFactor;
}

void Mupo_AiScript::fixedUpdate() {
    engine::Random& random = app().random();
    thrust = random.range(min, max);
    if (random.range(0, 10) >= 6) thrust += plusFactor;
    moveTo(transform(), initPosition, transform().position().y - thrust);
    Mupo_UI* game = Mupo_UI::Inst;
    if (game && !Mupo_UI::insideBand(transform().position().y)) game->updateScore("Opp");
}

// --- the screen

void Mupo_UI::onOpponentRevealed() {
    if (engine::AudioSource* bell = mupoGhantSFX.get()) bell->playDelayed(3.5);
    // Starts half a second after the bell.
    if (engine::AudioSource* background = mupoBgSFX.get()) background->playDelayed(4);
}

engine::GameObject* Mupo_UI::spawn(const std::string& path, int button) {
    engine::GameObject* made = app().instantiate(path);
    if (!made) {
        app().log().error("rallyon: no wrestler template \"" + path + "\"");
        return nullptr;
    }
    players.emplace_back(*made);
    // A negative button means that nobody taps for this wrestler.
    Mupo_TapButton* tap = button >= 0 ? hitBtns[static_cast<std::size_t>(button)].get() : nullptr;
    if (auto* wrestler = made->getComponent<Mupo_PlayerMovement>(); wrestler && tap) {
        // The binding holds a Ref rather than a plain pointer, so a tap after the wrestler is gone
        // does nothing.
        engine::Ref<Mupo_PlayerMovement> bound(*wrestler);
        tap->binding = [bound] {
            if (bound) bound->onForceAdd();
        };
    }
    return made;
}

void Mupo_UI::InitPlayers() {
    isScoreUpdate = false;
    // Only forgets the old wrestlers; removePlayers must have run before this to destroy them.
    players.clear();
    const std::array<int, 2> teams{yourTeam(), oppTeam()};
    for (std::size_t i = 0; i < 2; ++i) {
        Mupo_TapButton* tap = hitBtns[i].get();
        const auto team = static_cast<std::size_t>(teams[i]);
        if (tap && tap->image && team < teamHitSprites.size())
            tap->image->sprite = teamHitSprites[team];
    }
    const bool ai = gameMode() == GameMode::AIPlayer;
    const std::vector<std::string> sides =
        sideTemplates({wrestlerTemplates[0], wrestlerTemplates[1], aiWrestlerTemplate});
    for (std::size_t side = 0; side < sides.size(); ++side)
        spawn(sides[side], side == 1 && ai ? -1 : static_cast<int>(side));  // the AI taps no button
}

void Mupo_UI::removePlayers() {
    // Bindings go first, so taps can't move a wrestler that is shrinking away.
    for (auto& tap : hitBtns)
        if (tap) tap->binding = nullptr;
    for (auto& wrestler : players)
        if (wrestler) shrinkAndDestroy(*wrestler, kShrinkSeconds);
    players.clear();
}

void Mupo_UI::updateScore(std::string_view outsider) {
    if (isScoreUpdate || isDeclared()) return;
    isScoreUpdate = true;
    (outsider == "User" ? oppScore : userScore) += kPointValue;
    refreshScores();
    // Removal starts at 0.3 seconds and its shrink ends at 0.6, before the next pair comes at 1.
    // Were it later than InitPlayers, it would take away the new wrestlers.
    invoke("remove", kRemoveDelay, [this] { removePlayers(); });
    // The score must pass kWinningScore; equalling it plays another round.
    if (userScore > kWinningScore || oppScore > kWinningScore) {
        ResultDeclare(resultFor(userScore, oppScore));
        return;
    }
    invoke("next", kNextPointDelay, [this] { InitPlayers(); });
}

void Mupo_UI::playOpppsSFX() {
    // playSFX is a lock, so a run of collisions gives one sound; ResetSFX is scheduled 1 to 3
    // seconds later.
    if (playSFX || !oppsSFX || oppsClips.empty()) return;
    engine::Random& random = app().random();
    playOneOf(oppsSFX.get(), oppsClips, random);
    playSFX = true;
    invoke("resetSfx", random.range(1.0f, 3.0f), [this] { ResetSFX(); });
}

}  // namespace rallyon
