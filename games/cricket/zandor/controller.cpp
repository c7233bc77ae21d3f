// What Zandor's match screen adds to the batting innings: pitching boxes, the umpire's signals,
// its result labels, named shots, the batter's swing and the intro's texts.
#include "games/cricket/zandor/zandor.h"
#include "shell/launch/launch.h"

namespace cricket {

void cricket_gameUIController::awake() {
    BattingMatchController::awake();
    Inst = this;
}

Vec3 cricket_gameUIController::getmarkerPoint() {
    // This early return leaves the current shot record as it was.
    if (shotDetails.empty()) {
        app().log().warning("no pitching boxes in shotDetails: the ball pitches at the origin");
        return Vec3(0);
    }
    // The upper bound is exclusive, so three boxes give picks 0 to 2.
    const int pick = app().random().range(0, static_cast<int>(shotDetails.size()));
    // The box is copied before the reset, so the entry in shotDetails stays untouched. Passing
    // false below keeps the box's own shot name.
    shot_details = shotDetails[static_cast<std::size_t>(pick)];
    shot_details.resetShotUtility();
    return shot_details.getMarkerPoint(false);
}

std::string cricket_gameUIController::wicketText(const BallFlight& ball) {
    // Without an umpire the text is OUT even for a catch; only the base version tells CAUGHT
    // apart.
    if (!_umpireAnimator) return "OUT";
    _umpireAnimator->setTrigger("out");
    return BattingMatchController::wicketText(ball);
}

void cricket_gameUIController::announceRuns(int runs) {
    AnimateWithTxt(std::to_string(runs), labelSeconds());
    // The umpire signals only boundaries; other totals just show the label.
    if (_umpireAnimator && (runs == 4 || runs == 6)) {
        _umpireAnimator->setTrigger(runs == 4 ? "four" : "six");
    }
}

// --- named shots

void cricket_gameUIController::onHitTheBallClick(const std::string& name) {
    shot_details._chooseShot = name;
    const cricket_ballController* ball = cricket_ballController::Inst;
    // Without a ball the point is zero, which isShotValid rejects.
    shot_details.chooseHitPoint = ball ? ball->transform().position() : Vec3(0);
    const NamedShot shot = chooseNamedShot(shot_details.chooseHitPoint.z, app().random());
    app().log().info("hitAngle :" + std::to_string(shot.hitAngle));
    app().log().info("batAngle :" + std::to_string(shot.batAngle));
    const bool offside = name.find("offside") != std::string::npos;
    // The side sets the sign of the turn: a hitAngle of 40 stays 40 for an offside name and
    // becomes -40 for any other.
    shot_details.hitAngle = static_cast<float>(offside ? shot.hitAngle : -shot.hitAngle);
    shot_details.shotTiming = shot.shotTiming;
    // This object's own transform turns the two angles into a direction: tilt about x first, then
    // turn about y with the tilt read back and kept. The forward axis is the result, and the
    // rotation stays on the object afterwards.
    engine::Transform& self = transform();
    const Vec3 euler = self.eulerAngles();
    self.setEulerAngles({static_cast<float>(shot.batAngle), euler.y, euler.z});
    const Vec3 tilted = self.eulerAngles();
    self.setEulerAngles({tilted.x, shot_details.hitAngle, tilted.z});
    shot_details.hitDirection = self.forward();
}

void cricket_gameUIController::swingAt(const Flick& swipe) {
    if (batsmanAnimator) {
        // The side comes from the recorded positions, so this must run before FinalizeFlick clears
        // them; later, every swing would be leg side.
        batsmanAnimator->setTrigger(batterSwing(swipe.isOffSide(), Flick::pFlickForce()));
    }
}

// --- the result label

int cricket_animateLbl::labelIndex(const std::string& text) const {
    // The order must match lblObjs in the scene, since the index picks the object. There is no
    // "5", so "6" is at index 5 and the text "5" gives -1.
    static const char* const kTexts[] = {"0", "1",     "2",  "3",   "4",
                                         "6", "START", "GO", "OUT", "CAUGHT"};
    for (int i = 0; i < 10; ++i) {
        if (text == kTexts[i]) return i;
    }
    return -1;
}

// --- the intro overlay

void cricket_animatorInterface::start() {
    shell::game_utility* launcher = shell::game_utility::Inst;
    // Without the launcher the texts keep what the scene gave them.
    if (!launcher) return;
    const shell::LocalizationData& t = launcher->_localData;
    // The pairs point at this object's members and the launcher's strings, so nothing is copied
    // and the table is valid only during this call.
    const std::pair<const Ref<engine::Text>*, const std::string*> texts[] = {
        {&ballIndicatorTxt, &t.ballIndicatorMsg},   {&yourInformationTxt, &t.yourInformationMsg},
        {&oppInformationTxt, &t.oppInformationMsg}, {&swipeMsgTxt, &t.swipeMsg},
        {&ballSpeedTxt, &t.ballIndicatorMsg1},      {&readyMsgTxt, &t.readyMsg}};
    for (const auto& [text, value] : texts) {
        // A text left unassigned in the scene is skipped, and the rest are still filled.
        if (*text) launcher->localizeText(**text, *value, false);
    }
}

}  // namespace cricket
