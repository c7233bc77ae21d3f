#include "rallyon/tindle/tindle.h"

namespace rallyon {
namespace {

constexpr double kGrowSeconds = 0.5;
// Clips 0 to 7 belong to runs and clip 8 to the wicket, so a full set has nine.
constexpr int kWicketClip = 8;
constexpr int kRunClips = 8;

}  // namespace

// --- tokens

void Tindle_GrabberCell::initGrab(int value) {
    run = value;
    const std::size_t picture = value == kWicket ? 0
                                : value == 6     ? 5
                                                 : static_cast<std::size_t>(value);
    if (runImg && picture < runSprites.size()) runImg->sprite = runSprites[picture];
}

void Tindle_GrabberCell::start() {
    growIn(gameObject(), kGrowSeconds);
}

void Tindle_GrabberCell::onTriggerEnter2D(engine::GameObject& other) {
    Tindle_UI* game = Tindle_UI::Inst;
    if (grabbed_ || !game || (other.name() != "User" && other.name() != "Opp")) return;
    // Set before grab runs, so a second contact, such as both figures touching the token together,
    // cannot score it twice.
    grabbed_ = true;
    game->grab(*this, other.name());
}

// --- figures

void Tindle_PlayerMovement::awake() {
    // Read once, so the screen must have its boundaryHolder before the figures are created;
    // onGameStart keeps that order.
    const Tindle_UI* game = Tindle_UI::Inst;
    bounds = Vexa_Boundary::of(game ? game->boundaryHolder.get() : nullptr);
}

void Tindle_PlayerMovement::MoveToPosition(engine::Vec2 point) {
    const engine::Vec2 at = bounds.clamp(point);
    transform().setPosition({at.x, at.y, transform().position().z});
}

void Tindle_AiScript::fixedUpdate() {
    // A step that chooses a target does not move; walking starts with the next one.
    if (!targetCell || targetCell->isGrabbed()) {
        chooseTarget();
        return;
    }
    // Speed times the step length: speed 5 with steps of 0.02 seconds gives 0.1 units.
    const float reach = movementSpeed * static_cast<float>(app().time().fixedDeltaTime());
    const engine::Vec2 at = stepToward(flat(transform().position()), targetPosition, reach);
    transform().setPosition({at.x, at.y, transform().position().z});
}

// Run tokens are taken at once, a wicket with 3 chances in 10; the search goes on past a
// refused wicket only while more than 30 seconds remain, which never holds in play, so the
// first live token is the target.
void Tindle_AiScript::chooseTarget() {
    targetCell = {};
    const Tindle_UI* game = Tindle_UI::Inst;
    if (!game) return;
    engine::Random& random = app().random();
    // Drawn anew with each choice, so the pace changes from target to target.
    movementSpeed = random.range(min, max);
    for (Tindle_GrabberCell* cell : game->tokens()) {
        // Assigned before the tests, so a refused wicket stays the target if no other token
        // follows. The target is empty only when no token is live, and the next fixed step then
        // searches again.
        targetCell = *cell;
        if (cell->run != Tindle_GrabberCell::kWicket || random.range(0, 10) < 3) break;
        if (game->totalSecond <= 30) break;
    }
    if (targetCell) targetPosition = flat(targetCell->transform().position());
}

// --- the screen

void Tindle_UI::onGameStart() {
    if (engine::GameObject* holder = app().find("bondaryHolder")) boundaryHolder = *holder;
    std::vector<engine::Vec3> spots;
    for (const auto& spot : _grabPositions)
        if (spot) spots.push_back(spot->transform().position());
    _grabPoints.fill(std::move(spots));
    InitPlayers();
    InitializeGrab();
}

void Tindle_UI::InitializeGrab() {
    // Gives 6 or 7 tokens, as the upper bound is exclusive. Each grab asks for one replacement,
    // which keeps the number level while spots are free.
    const int count = app().random().range(6, 8);
    for (int i = 0; i < count; ++i) InitilizeGrab();
}

void Tindle_UI::InitilizeGrab() {
    engine::Random& random = app().random();
    const std::optional<engine::Vec3> spot = _grabPoints.take(random);
    if (!spot) {
        app().log().warning("rallyon: Tindle has no free spot for a token");
        return;
    }
    engine::GameObject* made = app().instantiate(tokenTemplate, grabParent.get());
    auto* cell = made ? made->getComponent<Tindle_GrabberCell>() : nullptr;
    if (!cell) {
        app().log().error("rallyon: no token template \"" + tokenTemplate + "\"");
        // Without this, every failed creation would take one more spot out of the pool.
        _grabPoints.give(*spot);
        return;
    }
    made->transform().setPosition(*spot);
    cell->spot = *spot;
    // Entry 0 of runs is left out of this draw. Once totalSecond is below kWicketSeconds, four
    // tokens in ten are drawn again from all six entries, so entry 0 turns up in about one token
    // in 15.
    int value = runs[static_cast<std::size_t>(random.range(1, 6))];
    if (totalSecond < kWicketSeconds && random.range(0, 10) >= 6)
        value = runs[static_cast<std::size_t>(random.range(0, 6))];
    cell->initGrab(value);
}

void Tindle_UI::grab(Tindle_GrabberCell& cell, std::string_view player) {
    // The successor is placed before the old spot is given back, so it cannot appear under the
    // figure that just scored. This needs one spot more than there are tokens: 7 tokens on 7 spots
    // would get no replacement.
    InitilizeGrab();
    updateScore(player, cell.run);
    playCollectSound(cell.run);
    _grabPoints.give(cell.spot);
    // Comes last because the steps above still read the token's run and spot.
    app().destroy(cell.gameObject());
}

void Tindle_UI::updateScore(std::string_view player, int run) {
    // The penalty is added like a run, so the sign of kWicketPenalty decides which way the score
    // moves.
    const int amount = run == Tindle_GrabberCell::kWicket ? kWicketPenalty : run;
    if (player == "User") userScore += amount;
    if (player == "Opp") oppScore += amount;
    refreshScores();
}

void Tindle_UI::playCollectSound(int run) {
    engine::AudioSource* source = _sfx.get();
    if (!source || _clips.empty()) return;
    // With only five clips, runs draw from 0 to 4, while a wicket asks for clip 8 and stays
    // silent.
    const int clip = run == Tindle_GrabberCell::kWicket
                         ? kWicketClip
                         : app().random().range(0, std::min(kRunClips, int(_clips.size())));
    if (clip >= static_cast<int>(_clips.size())) return;
    source->clip = _clips[static_cast<std::size_t>(clip)];
    source->play();
}

std::vector<Tindle_GrabberCell*> Tindle_UI::tokens() const {
    std::vector<Tindle_GrabberCell*> live;
    // Tokens already grabbed or being destroyed are left out, so the computer's figure does not
    // chase them.
    for (Tindle_GrabberCell* cell : app().findComponents<Tindle_GrabberCell>())
        if (!cell->isGrabbed() && !cell->isDestroying()) live.push_back(cell);
    return live;
}

void Tindle_UI::spawnFigure(const std::string& path, const char* name, int team) {
    engine::GameObject* made = app().instantiate(path);
    if (!made) {
        app().log().error("rallyon: no figure template \"" + path + "\"");
        return;
    }
    made->setName(name);
    const auto picture = static_cast<std::size_t>(team);
    if (picture >= youPlayerSprites.size()) return;
    if (auto* figure = made->getComponent<Tindle_PlayerMovement>();
        figure && figure->_playerUniform)
        figure->_playerUniform->sprite = youPlayerSprites[picture];
    if (auto* ai = made->getComponent<Tindle_AiScript>(); ai && ai->picture)
        ai->picture->sprite = youPlayerSprites[picture];
}

void Tindle_UI::InitPlayers() {
    const std::vector<std::string> sides =
        sideTemplates({figureTemplates[0], figureTemplates[1], aiFigureTemplate});
    // Side 0 is the player with the player's team; any later side is the opponent, whoever
    // controls it.
    for (std::size_t side = 0; side < sides.size(); ++side)
        spawnFigure(sides[side], side == 0 ? "User" : "Opp", side == 0 ? yourTeam() : oppTeam());
}

}  // namespace rallyon
