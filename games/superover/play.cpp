// The play screen: countdown, each ball's reset, shuffle and speed class, the marker's sweep,
// the tap, and the ball acted out by the bowler, the ball's 2D body and the batsman.
#include <glm/geometric.hpp>
#include <limits>

#include "engine/tween/tween.h"
#include "games/superover/superover.h"
#include "shell/launch/launch.h"

namespace superover {
namespace {

constexpr std::size_t kSweepStart = 0, kSweepEnd = 1;
// The upper bound of an integer range is exclusive, so 8 yields places up to 7.
constexpr int kShufflePositions = 8;  // sibling places 1..7: tiles and the marker

void playSound(void (shell::audioManager::*play)()) {
    if (shell::audioManager* player = shell::audioManager::Inst) (player->*play)();
}

// A missing transform still adds a point, at the origin, so that each point keeps the index of its
// transform.
std::vector<Vec3> worldPositions(const std::vector<Ref<engine::Transform>>& from) {
    std::vector<Vec3> points;
    for (const auto& transform : from)
        points.push_back(transform ? transform->position() : Vec3(0));
    return points;
}

// Gives null both for an index past the end and for an empty reference, so callers need a single
// test.
engine::Transform* entry(const std::vector<Ref<engine::Transform>>& list, std::size_t index) {
    return index < list.size() ? list[index].get() : nullptr;
}

// Transform 0 of a list back on its recorded point 0.
void backToStart(const std::vector<Ref<engine::Transform>>& list, const std::vector<Vec3>& points) {
    engine::Transform* object = entry(list, 0);
    if (object && !points.empty()) object->setPosition(points[0]);
}

void setScale(engine::Transform* object, float scale) {
    if (object) object->setLocalScale(Vec3(scale));
}

engine::Color classColour(BallSpeed speed) {
    switch (speed) {
        case BallSpeed::SLOW:
            return engine::Color::fromBytes(226, 60, 50);
        case BallSpeed::MEDIUM:
            return engine::Color::fromBytes(245, 200, 40);
        case BallSpeed::FAST:
            return engine::Color::fromBytes(60, 190, 90);
    }
    // Reached only by a value outside the three classes.
    return engine::Color::white();
}

}  // namespace

const char* superover_playUI::speedName(BallSpeed speed) {
    switch (speed) {
        case BallSpeed::SLOW:
            return "SLOW";
        case BallSpeed::MEDIUM:
            return "MEDIUM";
        case BallSpeed::FAST:
            return "FAST";
    }
    return "SLOW";
}

void superover_playUI::awake() {
    Inst = this;
}

// The positions are recorded before anything moves. Point 0 of each list is where ResetAll() puts
// the object back, and the later points are destinations for its moves, so they must not be read
// again once play has begun.
void superover_playUI::start() {
    bowlerPoints = worldPositions(bowlerTrans);
    batsmanPoints = worldPositions(batsmanTrans);
    ballPoints = worldPositions(ballTrans);
    ballTrackerPoints = worldPositions(ballTrackerTrans);
    const superover_GS* settings = superover_GS::Inst;
    // The practice match starts the countdown itself once its opponent is found.
    if (!settings || !settings->isTutorial) Countdown();
    shell::localize(readyTxt, shell::currentTexts().readyTitleMsg);
}

// Calls itself once a second until RoundStart reaches -1. Starting from 3, the labels are "3",
// "2", "1", "START" and "GO", and the first ball is requested together with "GO", four seconds
// after the first label.
void superover_playUI::Countdown() {
    superover_gameUIController* game = superover_gameUIController::Inst;
    if (RoundStart == -1) {
        if (game) game->AnimateWithTxt("GO");
        OnNewBallBowl();
        return;
    }
    if (game) game->AnimateWithTxt(RoundStart == 0 ? "START" : std::to_string(RoundStart));
    RoundStart -= 1;
    invoke("Countdown", 1, [this] { Countdown(); });
}

// CheckBallStatus() runs first so that a finished innings is announced from here. Then either the
// next reset is scheduled a second ahead or a pending one is cancelled.
void superover_playUI::OnNewBallBowl() {
    superover_gameUIController* game = superover_gameUIController::Inst;
    if (!game) return;
    game->CheckBallStatus();
    if (game->isContinueNextBall()) {
        invoke("Reset_Start", 1, [this] { Reset_Start(); });
    } else {
        cancelInvoke("Reset_Start");
    }
}

// The reset opens a get-ready period of three seconds, after which the ball starts by itself. A
// tap in that period starts it earlier, and startBowling() then cancels this pending call.
void superover_playUI::Reset_Start() {
    app().log().info("fullReset========");
    ResetAll();
    invoke("startBowling", 3, [this] { startBowling(); });
}

// Restores everything the previous ball changed: positions, scales, the ball's physics body, the
// tile row and the ready panel. It ends with the shuffle, which also draws the speed class. State
// that a new feature changes during a ball has to be put back here too.
void superover_playUI::ResetAll() {
    if (ballTrail) {
        // Undoes the order that a boundary gives the trail.
        ballTrail->sortingOrder = -1;
        ballTrail->clear();
    }
    // From here a tap means "start now" and not "play the shot".
    _tapStatus = TapStatus::GetReady;
    if (batsmanStumpAnimator) batsmanStumpAnimator->setTrigger("idle");

    engine::Transform* bowler = entry(bowlerTrans, 0);
    engine::Transform* batsman = entry(batsmanTrans, 0);
    // Both figures vanish while they are put back, then grow to full size at their starting points
    // through the tweens below.
    setScale(bowler, 0);
    setScale(batsman, 0);
    backToStart(bowlerTrans, bowlerPoints);
    backToStart(batsmanTrans, batsmanPoints);
    backToStart(ballTrans, ballPoints);
    // The ball and the lofted ball, entry 3, stay hidden at scale zero until BowlerRun() needs
    // them.
    setScale(entry(ballTrans, 0), 0);
    setScale(entry(ballTrans, 3), 0);
    backToStart(ballTrackerTrans, ballTrackerPoints);
    if (batObj && entry(boundaryPoints, kSweepStart)) {
        batObj->transform().setPosition(boundaryPoints[kSweepStart]->position());
    }

    engine::Tweener& tweener = engine::tweens(app());
    for (engine::Transform* figure : {bowler, batsman}) {
        if (figure) tweener.scale(figure->gameObject(), Vec3(1), 0.4);
    }
    // After a four or a six the body is still on the ball, because BowlerRun() does not remove it
    // in that case.
    removeVelocity();
    // HittheBall() disabled the row and enlarged the chosen tile; both are undone here.
    if (_runGrp) _runGrp->setEnabled(true);
    for (const auto& tile : runsObj) {
        if (tile) tile->transform().setLocalScale(Vec3(1));
    }
    // The fade-in is skipped when the panel is already opaque, which would otherwise blink from 0
    // to 1.
    if (_readyRect && _readyRect->alpha != 1) {
        Ref<superover_playUI> self(this);
        tweener.value(&gameObject(), 0.0f, 1.0f, 0.3, [self](float value) {
            if (self) self->onReadyAlphaChange(value);
        });
    }
    RandomizeRun();
}

// Tile 0 is put first and left there, since both random ranges start at 1. The other tiles get 20
// random moves; with fewer than two tiles there is nothing to draw from and the loop does not run.
void superover_playUI::RandomizeRun() {
    const int count = static_cast<int>(runsObj.size());
    if (count > 0 && runsObj[0]) runsObj[0]->transform().setAsFirstSibling();
    engine::Random& random = app().random();
    for (int move = 0; move < 20 && count > 1; ++move) {
        const int position = random.range(1, kShufflePositions);
        const int tile = random.range(1, count);
        if (runsObj[static_cast<std::size_t>(tile)]) {
            runsObj[static_cast<std::size_t>(tile)]->transform().setSiblingIndex(position);
        }
    }
    // The marker draws over every tile, whatever place the shuffle left it in.
    if (batObj) batObj->transform().setAsLastSibling();
    // Must follow the sibling changes, because layout() derives each tile's position from that
    // order.
    if (_runGrp) _runGrp->layout();
    updateBallIndication();
}

// Draws the ball's class, then a marker speed from that class's range, and shows the class by
// colour and caption. The class also fixes the bowling duration in BowlerRun(), so caption, sweep
// and delivery agree.
void superover_playUI::updateBallIndication() {
    if (batObj && entry(boundaryPoints, kSweepStart)) {
        batObj->transform().setPosition(boundaryPoints[kSweepStart]->position());
    }
    // The range excludes 3, so the draw is 0, 1 or 2, one for each class.
    ballSpeed = app().random().range(0, 3);
    const auto speed = static_cast<BallSpeed>(ballSpeed);
    const shell::MinMax& range = speed == BallSpeed::SLOW     ? _slowBallSpeed
                                 : speed == BallSpeed::MEDIUM ? _mediumBallSpeed
                                                              : _fastBallSpeed;
    batSpeed = range.GetRandomValue();
    if (ballTrackTxt) {
        if (engine::Transform* parent = ballTrackTxt->transform().parent()) {
            if (auto* image = parent->gameObject().getComponent<engine::Image>()) {
                image->color = classColour(speed);
            }
        }
        const shell::LocalizationData& t = shell::currentTexts();
        shell::localize(ballTrackTxt, speed == BallSpeed::SLOW     ? t.slowMsg
                                      : speed == BallSpeed::MEDIUM ? t.mediumMsg
                                                                   : t.fastMsg);
    }
    engine::Transform* tracker = entry(ballTrackerTrans, 0);
    if (tracker && ballTrackerPoints.size() > 1) {
        engine::tweens(app()).move(tracker->gameObject(), ballTrackerPoints[1], 0.8);
    }
}

// Reached by the timer from Reset_Start() or by an early tap. Cancelling the timer first keeps the
// same ball from being started twice.
void superover_playUI::startBowling() {
    cancelInvoke("startBowling");
    if (match::superover_winUI::Inst) return;
    // Taps are ignored from here until batAnimate() sets Play, so a double tap cannot start a
    // second sweep.
    _tapStatus = TapStatus::None;
    GetReadyToChoose();
}

void superover_playUI::GetReadyToChoose() {
    Ref<superover_playUI> self(this);
    engine::tweens(app()).value(&gameObject(), 1.0f, 0.0f, 0.5, [self](float value) {
        if (self) self->onReadyAlphaChange(value);
    });
    // The sweep waits as long as the panel takes to fade. The handle is kept because tap() has to
    // stop this routine.
    sweep_ = startRoutine(batAnimate(0.5));
}

void superover_playUI::onReadyAlphaChange(float value) {
    if (_readyRect) _readyRect->alpha = value;
}

// Moves the marker from the start to the far end and back. Each end reached adds 0.5 to Counter,
// so 1 means one full return trip; the ball is then played without a tap, with the marker at the
// start.
engine::Routine superover_playUI::batAnimate(double wait) {
    co_await engine::waitRealtime(wait);
    _tapStatus = TapStatus::Play;
    Counter = 0;
    backToOrigin = false;
    tapped = false;
    engine::Transform* from = entry(boundaryPoints, kSweepStart);
    engine::Transform* to = entry(boundaryPoints, kSweepEnd);
    // Without a marker or both ends there is no sweep to run, so the ball is played at once and
    // the match goes on.
    if (!batObj || !from || !to) {
        HittheBall();
        co_return;
    }
    engine::Transform& marker = batObj->transform();
    while (true) {
        if (Counter == 1) {
            HittheBall();
            co_return;
        }
        const Vec3 target = backToOrigin ? from->position() : to->position();
        const Vec3 at = marker.position();
        const float step = batSpeed * static_cast<float>(app().time().deltaTime());
        const float distance = glm::distance(at, target);
        // The last step of a leg is cut to land on the end: with 0.2 left and a step of 0.3 the
        // marker stops at the target. Taking this branch at distance zero also keeps the division
        // below from dividing by zero.
        if (distance <= step) {
            // Standing on the end: the sweep turns there.
            marker.setPosition(target);
            backToOrigin = !backToOrigin;
            Counter += 0.5f;
        } else {
            marker.setPosition(at + (target - at) * (step / distance));
        }
        co_await engine::nextFrame();
    }
}

void superover_playUI::onPointerClick(const engine::PointerEvent&) {
    tap();
}

// One entry for both meanings of a tap, chosen by _tapStatus. Any tap closes the practice hint,
// even one that is otherwise ignored.
void superover_playUI::tap() {
    hidePracticeHint();
    switch (_tapStatus) {
        case TapStatus::Play:
            // The sweep must stop before the ball is played; left running, it would reach its end
            // and call HittheBall() a second time.
            stopRoutine(sweep_);
            tapped = true;
            HittheBall();
            break;
        case TapStatus::GetReady:
            startBowling();
            break;
        case TapStatus::None:
            break;
    }
}

// Returns true only when it has closed a visible hint, which lets the Escape handler treat that
// key press as used up.
bool superover_playUI::hidePracticeHint() {
    match::superover_tutorialUI* tutorial = match::superover_tutorialUI::Inst;
    if (!tutorial || !tutorial->animatePanel || !tutorial->animatePanel->activeSelf()) return false;
    tutorial->animatePanel->setActive(false);
    return true;
}

// A missing tile is placed extremely far away instead of being skipped, so the returned index
// still fits runsObj. Without a marker the answer is -1.
int superover_playUI::getClosest() {
    if (!batObj) return -1;
    std::vector<Vec3> tiles;
    for (const auto& tile : runsObj) {
        tiles.push_back(tile ? tile->transform().position()
                             : Vec3(std::numeric_limits<float>::max()));
    }
    return closestTile(tiles, batObj->transform().position());
}

// Ends the choice, whether by tap or by the sweep running out. The name of the tile nearest the
// marker becomes the outcome, with "DOT" when no tile is found, so tile names have to be the
// outcome strings that the rules compare against.
void superover_playUI::HittheBall() {
    // Played without a tap, the first ball still takes the hint away: it would cover the match.
    hidePracticeHint();
    _Run = "DOT";
    const int chosen = getClosest();
    engine::GameObject* tile =
        chosen >= 0 ? runsObj[static_cast<std::size_t>(chosen)].get() : nullptr;
    if (tile) _Run = tile->name();
    // Disabled before the chosen tile changes its sibling place, since layout() would use that
    // place as its position in the row.
    if (_runGrp) _runGrp->setEnabled(false);
    if (tile && batObj) {
        // Just below the marker: the tile covers its neighbours while the marker stays on top.
        tile->transform().setSiblingIndex(batObj->transform().siblingIndex() - 1);
        engine::tweens(app()).scale(*tile, Vec3(1.1f), 0.3);
    }
    // Further taps do nothing until the next reset.
    _tapStatus = TapStatus::None;
    startRoutine(BowlerRun());
}

engine::TweenRef superover_playUI::moveTo(engine::Transform& object, Vec3 to, double seconds) {
    return engine::tweens(app())
        .move(object.gameObject(), to, seconds)
        .setEase(engine::Ease::Linear);
}

void superover_playUI::setMoving(const Ref<engine::Transform>& figure, float value) {
    if (!figure) return;
    if (auto* animator = figure->gameObject().getComponent<engine::Animator>()) {
        animator->setFloat("moving", value);
    }
}

void superover_playUI::batsmanStopAnimator() {
    if (!batsmanTrans.empty()) setMoving(batsmanTrans[0], 0);
}

engine::GameObject* superover_playUI::ball() const {
    engine::Transform* ball = entry(ballTrans, 0);
    return ball ? &ball->gameObject() : nullptr;
}

// Null whenever the ball has no body, which is the normal state between a reset and the next hit.
engine::Rigidbody2D* superover_playUI::ballBody() const {
    engine::GameObject* made = ball();
    return made ? made->getComponent<engine::Rigidbody2D>() : nullptr;
}

// Removing the whole component also discards the drag that dragBall() built up, so the next shot
// starts on a new body.
void superover_playUI::removeVelocity() {
    if (engine::Rigidbody2D* body = ballBody()) app().destroy(*body);
}

// Acts out one ball on a timeline scaled by D. For MEDIUM, D is 0.8: 0.3 s of pause, 0.8 s of
// run-up and about 0.53 s of flight put the contact near 1.63 s. After that each outcome has its
// own ending, and each one reports through missRUN() or showRUN(), which bring on the next ball.
engine::Routine superover_playUI::BowlerRun() {
    // A local copy, so the outcome stays the same across the waits below.
    const std::string outcome = _Run;
    const double D = bowlingDuration(static_cast<BallSpeed>(ballSpeed));
    _dirVector = shotVelocity(outcome, app().random());
    co_await engine::waitRealtime(0.3);

    engine::Transform* bowler = entry(bowlerTrans, 0);
    engine::Transform* batsman = entry(batsmanTrans, 0);
    engine::Transform* ballAt = entry(ballTrans, 0);
    if (!bowlerTrans.empty()) setMoving(bowlerTrans[0], 1);
    if (bowler && bowlerPoints.size() > 1) moveTo(*bowler, bowlerPoints[1], D);
    co_await engine::waitRealtime(D);

    if (!bowlerTrans.empty()) setMoving(bowlerTrans[0], 0);
    // A wicket sends the ball on to point 2; every other outcome stops it at point 1, where it is
    // hit.
    const std::size_t arrival = outcome == "W" ? 2 : 1;
    if (ballAt) {
        ballAt->setLocalScale(Vec3(1));
        if (arrival < ballPoints.size()) moveTo(*ballAt, ballPoints[arrival], D / 1.5);
    }
    // The batsman's move is shorter than the ball's, so he is in place first: 0.56 s against 0.67
    // s when D is 1.
    if (batsman && batsmanPoints.size() > 1) moveTo(*batsman, batsmanPoints[1], D / 1.8);
    co_await engine::waitRealtime(D / 1.5);

    runBetweenWickets(outcome);
    playSound(&shell::audioManager::PlayBatHitAudio);
    superover_gameUIController* game = superover_gameUIController::Inst;
    // Counts the ball at contact, ahead of the result calls below, whose log entry uses the new
    // count.
    if (game) game->UpdateBall();
    app().log().info("_dirVector: (" + std::to_string(_dirVector.x) + ", " +
                     std::to_string(_dirVector.y) + ")");
    if (engine::GameObject* made = ball()) {
        auto& body = made->getComponent<engine::Rigidbody2D>()
                         ? *made->getComponent<engine::Rigidbody2D>()
                         : made->addComponent<engine::Rigidbody2D>();
        body.gravityScale = 0;  // the pitch is seen from above
        body.freezeRotation = true;
        if (loftedLine) {
            loftedLine->setPositions(
                {made->transform().position(), Vec3(_dirVector.x, _dirVector.y, 80)});
        }
        body.setVelocity(_dirVector);
    }
    // hitRuns() also gives 6 for "W" and "DOT", so those two must be tested before runs is used.
    const int runs = hitRuns(outcome);

    if (outcome == "W") {
        if (batsmanStumpAnimator) batsmanStumpAnimator->setTrigger("out");
        if (shell::audioManager* player = shell::audioManager::Inst) player->PlayWicketAudio(0);
        // The ball disappears at the stumps, and the body that was just given a velocity goes with
        // it.
        setScale(ballAt, 0);
        removeVelocity();
        if (game) game->missRUN(true);
    } else if (outcome == "DOT") {
        // The growing drag slows the ball for D seconds, and removing the body then halts it.
        co_await dragBall(D, 0.16f);
        removeVelocity();
        if (game) game->missRUN(false);
    } else if (runs <= 3) {
        if (!batsmanTrans.empty()) setMoving(batsmanTrans[0], 1);
        // The ball rolls freely for half of D and is braked for the other half. The more runs, the
        // weaker the braking, so the ball travels further.
        co_await engine::waitRealtime(D * 0.5);
        co_await dragBall(D * 0.5, runs == 1 ? 0.08f : runs == 2 ? 0.06f : 0.04f);
        removeVelocity();
        if (game) game->showRUN(runs);
    } else {
        engine::Transform* lofted = entry(ballTrans, 3);
        // Only a six uses the separate lofted ball, sent along the two points stored in the line
        // at contact; a four relies on the body's velocity alone.
        if (outcome == "6" && lofted && loftedLine && loftedLine->positionCount() == 2) {
            lofted->setPosition(loftedLine->getPosition(0));
            lofted->setLocalScale(Vec3(1));
            moveTo(*lofted, loftedLine->getPosition(1), D);
        }
        if (ballTrail) ballTrail->sortingOrder = 1;
        co_await engine::waitRealtime(D);
        // The body stays on the ball here, so it keeps flying until ResetAll() removes it.
        if (game) game->showRUN(runs);
    }
}

engine::Routine superover_playUI::dragBall(double seconds, float dragPerStep) {
    const double began = app().time().time();
    while (app().time().time() - began < seconds) {
        co_await engine::fixedStep();
        if (engine::Rigidbody2D* body = ballBody()) body->drag += dragPerStep;
    }
}

// Queues all legs at once and separates them by delay. For "3" they start at 0, 0.8 and 1.6 s and
// end at 2.4 s on point 2; for "2" the batsman finishes on point 3 after two seconds. Other
// outcomes have no legs. Four recorded points are required, otherwise he stays put.
void superover_playUI::runBetweenWickets(const std::string& outcome) {
    engine::Transform* batsman = entry(batsmanTrans, 0);
    if (!batsman || batsmanPoints.size() < 4) return;
    Ref<superover_playUI> self(this);
    const auto stop = [self] {
        if (self) self->batsmanStopAnimator();
    };
    // {point, seconds, delay} of each run.
    struct Leg {
        std::size_t point;
        double seconds, delay;
    };
    std::vector<Leg> legs;
    if (outcome == "1") legs = {{2, 1, 0}};
    if (outcome == "2") legs = {{2, 1, 0}, {3, 1, 1}};
    if (outcome == "3") legs = {{2, 0.8, 0}, {3, 0.8, 0.8}, {2, 0.8, 1.6}};
    for (const Leg& leg : legs) {
        moveTo(*batsman, batsmanPoints[leg.point], leg.seconds)
            .setDelay(leg.delay)
            .setOnComplete(stop);
    }
}

// --- the tile row

void superover_runLayout::layout() {
    // Collects the active tiles in sibling order and centres them as one row. Children that are
    // not in tiles take up no room.
    std::vector<engine::RectTransform*> shown;
    float width = 0;
    // Sibling order is the row's order.
    for (engine::Transform* child : transform().children()) {
        for (const auto& tile : tiles) {
            if (tile && &tile->transform() == child && tile->activeSelf()) {
                if (auto* rect = tile->getComponent<engine::RectTransform>()) {
                    shown.push_back(rect);
                    width += rect->sizeDelta.x;
                }
            }
        }
    }
    // Besides saving work, this keeps size() - 1 below from wrapping around on an empty list.
    if (shown.empty()) return;
    width += spacing * static_cast<float>(shown.size() - 1);
    // Two tiles 100 wide with spacing 10 make a width of 210: left starts at -105, and the tiles'
    // centres land at -55 and 55.
    float left = -width / 2;
    for (engine::RectTransform* rect : shown) {
        const float x = left + rect->sizeDelta.x / 2;
        rect->setAnchoredPosition({x, rect->anchoredPosition().y});
        left += rect->sizeDelta.x + spacing;
    }
}

}  // namespace superover
