/*
 * Runs the common life of a mini-game and supplies the small tools the games build on. awake
 * secures the shared RallyonUtility state before calling the game's own hook, start sets a
 * one-second clock going, and update hands frames to the game until a result is declared. The
 * clock or a game's own scoring ends play through ResultDeclare, which writes the outcome into
 * that state and loads the menu scene. Fingers take a separate path: figures sign in to a
 * FingerController, which matches touches to them and moves them.
 */
#include "rallyon/frame/frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/tween/tween.h"

namespace rallyon {
namespace {

// From a _volume of 0.05, eleven steps of 0.03 reach 0.38 after 5.5 seconds; the twelfth would
// pass the ceiling, so 0.38 is the loudest the fade sets.
constexpr double kFadeStepSeconds = 0.5;
constexpr float kFadeStep = 0.03f;
constexpr float kFadeCeiling = 0.4f;

std::string twoDigits(int value) {
    // Sixteen bytes hold any 32-bit int with its sign and terminator. 7 gives "07", and a value
    // above 99 keeps all its digits.
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

// --- bounds and spots

Vexa_Boundary Vexa_Boundary::of(const engine::GameObject* holder) {
    if (!holder || holder->transform().childCount() < 4) {
        // A null holder has no app to log through, so it gives the same empty rectangle without a
        // message.
        if (holder)
            holder->app().log().error("rallyon: bounds holder \"" + holder->name() +
                                      "\" needs four children");
        return {};
    }
    const engine::Transform& t = holder->transform();
    return {t.child(0).position().y, t.child(1).position().y, t.child(2).position().x,
            t.child(3).position().x};
}

engine::Vec2 Vexa_Boundary::clamp(engine::Vec2 point) const {
    // std::clamp needs its low end not above its high end. The inner max keeps that when the edges
    // are swapped: with Left 3 and Right 1, x becomes 3 whatever the point.
    return {std::clamp(point.x, Left, std::max(Left, Right)),
            std::clamp(point.y, Down, std::max(Down, Up))};
}

bool Vexa_Boundary::contains(engine::Vec2 point) const {
    return point.x >= Left && point.x <= Right && point.y >= Down && point.y <= Up;
}

engine::Vec2 stepToward(engine::Vec2 from, engine::Vec2 to, float maxDistance) {
    const engine::Vec2 way = to - from;
    const float distance = glm::length(way);
    // Also keeps the division below away from zero. From (0, 0) to (3, 4) with maxDistance 2 the
    // distance is 5, the factor 0.4 and the result (1.2, 1.6).
    if (distance <= maxDistance || distance <= 0) return to;
    return from + way * (maxDistance / distance);
}

std::optional<engine::Vec3> SpotPool::take(engine::Random& random) {
    if (spots_.empty()) return std::nullopt;
    // The upper end of an integer range is excluded, so three spots give index 0 or 1 and the
    // newest one waits its turn. A single spot gives range(0, 0), which is index 0.
    const int index = random.range(0, static_cast<int>(spots_.size()) - 1);
    const engine::Vec3 spot = spots_[static_cast<std::size_t>(index)];
    // Erasing in place keeps the order, on which the rule about the newest spot depends; swapping
    // with the last one would break it.
    spots_.erase(spots_.begin() + index);
    return spot;
}

// --- the frame

GameMode MiniGameFrame::gameMode() const {
    // Without a state, this and the two team getters below describe a match against the AI between
    // teams 0 and 1.
    const RallyonUtility* state = RallyonUtility::Inst;
    return state ? state->_gameMode : GameMode::AIPlayer;
}

int MiniGameFrame::yourTeam() const {
    const RallyonUtility* state = RallyonUtility::Inst;
    return state ? std::clamp(state->yourTeamId, 0, kTeamCount - 1) : 0;
}

int MiniGameFrame::oppTeam() const {
    const RallyonUtility* state = RallyonUtility::Inst;
    return state ? std::clamp(state->oppTeamId, 0, kTeamCount - 1) : 1;
}

std::vector<std::string> MiniGameFrame::sideTemplates(const Sides& sides) const {
    // Index 0 is the player's side and index 1 the other side. Mupo_UI::InitPlayers relies on that
    // order to give each side its button.
    switch (gameMode()) {
        case GameMode::AIPlayer:
            return {sides.player, sides.ai};
        case GameMode::LocalPlayer:
            return {sides.player, sides.second};
        case GameMode::MultiPlayer:
            break;
    }
    return {};
}

void MiniGameFrame::awake() {
    Current = this;
    // The state comes before onGameAwake so that the hook can already read the mode and teams. If
    // none is made, the start overlay is left out and the rest still runs.
    RallyonUtility* state = RallyonUtility::ensure(app(), sceneName());
    onGameAwake();
    if (state) app().instantiate(state->templates.battleStart);
    refreshScores();
    if (hasMusicFadeIn()) startRoutine(fadeInMusic());
}

void MiniGameFrame::start() {
    if (shell::IMGLoader* own = _profileImgs[0].get())
        if (const shell::game_utility* launch = shell::game_utility::Inst)
            own->LoadProfileIMG(launch->playerData._playerPP);
    invokeRepeating("tick", 1, 1, [this] { tick(); });
    onGameStart();
}

void MiniGameFrame::update() {
    if (engine::input(app()).getKeyDown(engine::Key::Escape) && !overlayOpen()) leavePopup();
    if (!declared_) onGameUpdate();
}

// Waits on real time, so the fade goes on while the time scale is 0. The music source is fetched
// again after each wait, since it may be gone by then.
engine::Routine MiniGameFrame::fadeInMusic() {
    if (engine::AudioSource* music = _bgSFX.get()) {
        music->setVolume(_volume);
        if (!music->isPlaying()) music->play();
    }
    while (_volume <= kFadeCeiling) {
        co_await engine::waitRealtime(kFadeStepSeconds);
        _volume += kFadeStep;
        if (_volume > kFadeCeiling) break;
        if (engine::AudioSource* music = _bgSFX.get()) music->setVolume(_volume);
    }
}

// Shows the time, then takes a second off. Starting from 30, the first tick shows 00:30 and the
// thirtieth shows 00:01, brings totalSecond to 0 and declares the result, so 00:00 does not
// appear.
void MiniGameFrame::tick() {
    const int whole = static_cast<int>(totalSecond);
    if (engine::Text* clock = timerTxt.get())
        clock->text = twoDigits(whole / 60) + ":" + twoDigits(whole % 60);
    totalSecond -= 1;
    if (totalSecond <= 0) {
        cancelInvoke("tick");
        ResultDeclare(resultFor(userScore, oppScore));
    }
}

void MiniGameFrame::refreshScores() {
    if (engine::Text* own = _Scores[0].get()) own->text = std::to_string(userScore);
    if (engine::Text* other = _Scores[1].get()) other->text = std::to_string(oppScore);
}

void MiniGameFrame::updateUserName() {
    RallyonUtility* state = RallyonUtility::Inst;
    if (engine::Text* own = _Names[0].get()) own->text = "You";
    if (engine::Text* other = _Names[1].get())
        other->text = state ? state->getRandomOppName() : std::string();
    if (shell::IMGLoader* picture = _profileImgs[1].get())
        if (const shell::game_utility* launch = shell::game_utility::Inst)
            picture->LoadProfileIMG(launch->getRandomBotPP());
    onOpponentRevealed();
}

void MiniGameFrame::ResultDeclare(RallyonResult result) {
    if (declared_) return;
    // Set before the report so that a repeated call stops at the check above. It also ends the
    // onGameUpdate calls, even when there is no state to report to.
    declared_ = true;
    cancelInvoke("tick");
    RallyonUtility* state = RallyonUtility::Inst;
    if (!state) return;
    state->gameResult = result;
    state->_menuSelection = menuSelection::Result;
    state->resultScore = std::to_string(userScore) + " - " + std::to_string(oppScore);
    recordStanding(app(), state->yourTeamId, state->oppTeamId, result);
    app().loadScene("Rallyon_Menu");
}

int MiniGameFrame::howToPlayIndex() const {
    return miniGames(app()).indexOf(sceneName());
}

void MiniGameFrame::leavePopup() {
    RallyonUtility* state = RallyonUtility::Inst;
    if (!state || state->isAlertOpen() || declared_) return;
    state->openAlert("leaveGame", shell::currentTexts().AlertText, shell::currentTexts().LeaveMsg1);
    // Time stops only if the dialog did open; otherwise the game would stand frozen with no dialog
    // to answer.
    if (state->isAlertOpen()) app().setTimeScale(0);
}

void MiniGameFrame::onUIClick(const std::string& str) {
    if (str == "exit") {
        leavePopup();
        return;
    }
    if (str != "info" || InfoUI::Inst || rallyon_AlertUI::Inst) return;
    const RallyonUtility* state = RallyonUtility::Inst;
    engine::GameObject* made = state ? app().instantiate(state->templates.howToPlay) : nullptr;
    if (InfoUI* info = made ? made->getComponent<InfoUI>() : nullptr) info->show(howToPlayIndex());
}

void playOneOf(engine::AudioSource* source,
               const std::vector<std::shared_ptr<const engine::AudioClip>>& clips,
               engine::Random& random) {
    if (!source || clips.empty()) return;
    // The excluded upper end makes size() the right bound: three clips give 0, 1 or 2.
    source->clip = clips[static_cast<std::size_t>(random.range(0, static_cast<int>(clips.size())))];
    source->play();
}

void growIn(engine::GameObject& object, double seconds) {
    engine::tweens(object.app()).scale(object, engine::Vec3(1), seconds);
}

void shrinkAndDestroy(engine::GameObject& object, double seconds) {
    engine::GameObject* target = &object;
    engine::tweens(object.app()).scale(object, engine::Vec3(0), seconds).setOnComplete([target] {
        target->app().destroy(*target);
    });
}

// --- fingers

engine::Vec2 worldPoint(const engine::App& app, engine::Vec2 screen) {
    const engine::Camera* camera = engine::Camera::main(app);
    if (!camera) return screen;
    const engine::Vec3 world = camera->screenToWorldPoint({screen.x, screen.y, 10});
    return {world.x, world.y};
}

engine::Vec2 arrowKeys(const engine::App& app) {
    // The cast serves engine::input, which is given a non-const App; the keys are only read.
    // Opposite keys cancel out, and two keys at right angles give a length of about 1.41, so a
    // diagonal step is longer.
    engine::Input& keys = engine::input(const_cast<engine::App&>(app));
    engine::Vec2 direction{0};
    if (keys.getKey(engine::Key::Left)) direction.x -= 1;
    if (keys.getKey(engine::Key::Right)) direction.x += 1;
    if (keys.getKey(engine::Key::Down)) direction.y -= 1;
    if (keys.getKey(engine::Key::Up)) direction.y += 1;
    return direction;
}

bool FingerDriven::covers(engine::Vec2 point) const {
    return body && body->overlapPoint(point);
}

engine::Vec2 FingerDriven::position() const {
    return flat(transform().position());
}

void FingerDriven::start() {
    // joined_ records that the figure signed in, so onDisable looks for it in Players only when it
    // was put there.
    if (FingerController* owner = controller()) {
        owner->Players.push_back(this);
        joined_ = true;
    }
}

void FingerDriven::onDisable() {
    if (!joined_) return;
    joined_ = false;
    if (FingerController* owner = controller()) std::erase(owner->Players, this);
}

void FingerController::update() {
    if (!runsWhilePaused && app().timeScale() == 0) return;
    const engine::Input& input = engine::input(app());
    const std::vector<FingerDriven*> figures = Players;  // a release may remove one
    for (const engine::Touch& touch : input.touches()) {
        const engine::Vec2 point = worldPoint(app(), touch.position);
        // A quick flick lands and moves on within one frame: a new finger is matched where it
        // landed, not where the frame left it.
        const engine::Vec2 reach =
            touch.phase == engine::TouchPhase::Began ? worldPoint(app(), touch.position - touch.deltaPosition) : point;
        const bool lifted =
            touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled;
        for (FingerDriven* figure : figures) {
            if (figure->LockedFingerID == touch.fingerId) {
                if (lifted) {
                    // Unlocked before release, so the figure is already free when its own handler
                    // runs.
                    figure->LockedFingerID.reset();
                    figure->release(point);
                } else {
                    figure->MoveToPosition(point);
                }
                continue;
            }
            const bool reaching =
                touch.phase == engine::TouchPhase::Began ||
                (pickup == Pickup::OnBeginOrMove && touch.phase == engine::TouchPhase::Moved);
            // This only locks the finger; the figure first moves when the same touch is seen in a
            // later frame. A figure that already has a finger can't be taken by a second one.
            if (!figure->LockedFingerID && reaching && figure->covers(reach))
                figure->LockedFingerID = touch.fingerId;
        }
    }
    const engine::Vec2 keys = arrowKeys(app());
    if (keys == engine::Vec2(0)) return;
    // Unscaled time, because with runsWhilePaused the loop also runs at time scale 0, where scaled
    // time would give no movement.
    const float dt = static_cast<float>(app().time().unscaledDeltaTime());
    for (FingerDriven* figure : figures)
        if (figure->keyboardSteered)
            figure->MoveToPosition(figure->position() + keys * figure->keyboardSpeed * dt);
}

}  // namespace rallyon
