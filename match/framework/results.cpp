// The result screen with payouts and the rematch, and the challenge result screen.
#include "engine/storage/storage.h"
#include "match/framework/common.h"
#include "shell/utilities/utilities.h"

namespace match {
namespace {

using namespace detail;

// False as well when no settings instance exists, so callers then take the path of an ordinary
// match.
template <class G>
bool inPractice() {
    return profile<G>().hasPractice() && GS<G>::Inst && GS<G>::Inst->isTutorial;
}

// A filled opponentInfo._id is what marks a bot match here.
template <class G>
bool againstBot() {
    return GS<G>::Inst && !GS<G>::Inst->opponentInfo._id.empty();
}

// Gives null for an index past the end. setText ignores null, so a screen with fewer text fields
// than players or digits simply shows less.
template <class T>
T* at(const std::vector<Ref<T>>& list, std::size_t index) {
    return index < list.size() ? list[index].get() : nullptr;
}

void setText(Text* text, const std::string& value) {
    if (text) text->text = value;
}

void slideIn(GameObject& screen) {
    engine::tweens(screen.app()).moveLocal(screen, {0, 0, 0}, 0.4);
}

// Pads but never cuts: 7 at width 2 gives "07", while 1234 at width 3 stays "1234". Negative
// values count as 0. The size test comes before the subtraction because both sides are unsigned
// and would wrap round.
std::string zeroPadded(int value, std::size_t width) {
    std::string digits = std::to_string(value < 0 ? 0 : value);
    return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
}

}  // namespace

// --- winUI

template <class G>
void winUI<G>::awake() {
    // The labels set below are placeholders, which stay until showRow and the declare methods
    // replace them.
    Inst = this;
    const shell::LocalizationData& t = texts();
    for (const auto& name : playerNames) detail::setText(name, "Waiting...");
    for (const auto& score : playerScores) detail::localize(score, t.Waiting);
    detail::localize(winningTxt, t.WaitingResult);
    detail::localize(yourScoreLbl, t.YourScore);
    detail::localize(playAgainBtnLbl, t.PlayAgainButton);
    detail::localize(goBackBtnLbl, t.GoBackButton);
}

template <class G>
void winUI<G>::start() {
    setScale(backBtn, 0);
    slideIn(gameObject());
    if (userCoins) {
        engine::Transform* panel = userCoins->transform().parent();
        // The whole panel around the coin text is hidden in practice, where WinPlayer pays
        // nothing.
        if (panel) panel->gameObject().setActive(!inPractice<G>());
        userCoins->text = shell::FormatNumber(seam::player()._playerCoins);
    }
    if (profile<G>().resultStopsMusic) seam::stopMusic();
    // fetchQuestions is a callable that may be unset, hence the test before the call.
    if (profile<G>().needsQuestions && GS<G>::Inst && GS<G>::Inst->fetchQuestions) {
        GS<G>::Inst->fetchQuestions();
    }
    isOpened = true;
}

// One slot number indexes the picture, name and score lists alike, so these must be in the same
// order: slot 0 for the local player, slot 1 for the opponent.
template <class G>
void winUI<G>::showRow(int slot, qPlayer<G>& row) {
    const auto index = static_cast<std::size_t>(slot);
    const bool local = row.playerInfo._id == seam::player()._loginID;
    seam::showPicture(at(playerImgs, index), row.playerInfo._profilePP);
    setText(at(playerNames, index), local ? "You" : row.playerInfo.userName());
    setText(at(playerScores, index),
            texts().Score + " " + shell::defaultDecimal(row.playerInfo.score));
}

// Shows the score either through updatePlayerScore or in two single-digit fields, depending on the
// profile.
template <class G>
void winUI<G>::showBigScore(int score) {
    if (profile<G>().bigScore == BigScore::DigitGroups) {
        updatePlayerScore(score);
        return;
    }
    // The cap keeps the text at two characters, one per field: 7 shows as 0 and 7, 120 as 9 and 9.
    const std::string digits = zeroPadded(std::min(score, 99), 2);
    for (std::size_t i = 0; i < 2; ++i) setText(at(scoreTxt, i), std::string(1, digits[i]));
}

// _scores holds one layout per digit count: index 0 for two digits, 1 for three, 2 for four. All
// are hidden first, so a layout from an earlier call cannot stay visible beside the new one.
template <class G>
void winUI<G>::updatePlayerScore(int score) {
    for (const scoreDigit& group : _scores) setActive(group._obj, false);
    std::size_t group = 0;
    if (score >= 1000) {
        group = 2;
        app().log().warning("Max 4 digit score support !!!!");
    } else if (score >= 100) {
        group = 1;
    }
    if (group >= _scores.size()) return;
    const scoreDigit& digits = _scores[group];
    setActive(digits._obj, true);
    // The group index plus 2 is its digit count: 5 becomes "05" in group 0, and 250 fills group 1.
    const std::string text = zeroPadded(score, group + 2);
    for (std::size_t i = 0; i < digits._scoreList.size() && i < text.size(); ++i) {
        setText(digits._scoreList[i].get(), std::string(1, text[i]));
    }
}

// Takes in one side's finished row and shows it. The call that completes the pair also compares
// the scores and pays, so the two sides may arrive in either order.
template <class G>
void winUI<G>::DeclareResult(qPlayer<G>& row) {
    const bool local = row.playerInfo._id == seam::player()._loginID;
    showRow(local ? 0 : 1, row);
    if (local) {
        player1 = row;
        showBigScore(static_cast<int>(row.playerInfo.score));
    } else {
        player2 = row;
    }
    // This counts calls, not sides, so a count of 2 alone does not prove that both rows are in;
    // player1 and player2 are tested for that.
    ++playerDeclareCount;
    // A side may finish twice (a repeated FinishGame); the scores are compared, and paid,
    // once both sides are in, and only once.
    if (playerDeclareCount >= 2 && !isResultDeclared && player1 && player2) {
        const double mine = player1->playerInfo.score;
        const double theirs = player2->playerInfo.score;
        const std::string& localId = seam::player()._loginID;
        const int stake = GS<G>::Inst ? GS<G>::Inst->betAmount : 0;
        // With a stake of 50, a draw gives the local player 50 back, a win pays 100, and a loss
        // pays nothing.
        if (mine == theirs) {
            detail::localize(winningTxt, texts().GameoverText);
            WinPlayer(localId, stake);
        } else if (mine > theirs) {
            detail::localize(winningTxt, texts().CongratulationText);
            setActive(pulseEffects.size() > 0 ? pulseEffects[0] : nullptr, true);
            WinPlayer(localId, 2 * stake);
        } else {
            detail::localize(winningTxt, texts().LostText);
            setActive(pulseEffects.size() > 1 ? pulseEffects[1] : nullptr, true);
        }
        isResultDeclared = true;
    }
    // A result the controller holds as pending is declared straight after the first one. The flag
    // is cleared before the nested call, which raises the count to 2, so the recursion goes one
    // level deep and no further.
    MatchController<G>* controller = MatchController<G>::Inst;
    if (playerDeclareCount == 1 && controller && controller->opponentResultPending) {
        controller->opponentResultPending = false;
        if (qPlayer<G>* pending = controller->opponentResultDeclare.get()) DeclareResult(*pending);
    }
}

// Ends the match as a win without comparing scores. Setting isResultDeclared first stops a later
// DeclareResult from announcing another outcome, and opponentLeft makes the rematch button refuse.
template <class G>
void winUI<G>::DeclareLeftResult(const std::vector<Ref<qPlayer<G>>>& rows) {
    isResultDeclared = true;
    opponentLeft = true;
    qPlayer<G>* first = at(rows, 0);
    qPlayer<G>* second = at(rows, 1);
    if (first) {
        showRow(0, *first);
        showBigScore(static_cast<int>(first->playerInfo.score));
    }
    setActive(pulseEffects.size() > 0 ? pulseEffects[0] : nullptr, true);
    if (second) showRow(1, *second);
    setActive(leftObjs.size() > 1 ? leftObjs[1] : nullptr, true);
    detail::localize(winningTxt, texts().CongratulationText);
    // Row 0 is the local player's, though an opponent who goes at once may leave before the
    // player's own identity came back to fill it.
    const std::string& localId = seam::player()._loginID;
    if (!first || first->playerInfo._id.empty() || first->playerInfo._id == localId) {
        app().log().warning("the opponent left: the match is won");
        // The winner gets both stakes, as after a win on score; paid_ in WinPlayer still limits
        // the screen to one payout.
        WinPlayer(localId, 2 * (GS<G>::Inst ? GS<G>::Inst->betAmount : 0));
        if (link().inRoom()) link().leaveRoom();
    }
}

// Every payout of this screen goes through here. loginID does not choose who is paid; it only
// decides whether the coin animation runs.
template <class G>
void winUI<G>::WinPlayer(const std::string& loginID, int winningAmount) {
    if (paid_ || inPractice<G>()) return;
    // Set before the stake test, so a call that finds no stake also uses up the single payout.
    // Practice returns earlier and leaves it unset.
    paid_ = true;
    // Winnings are multiples of the stake, so without a controller that holds one there is nothing
    // to give back or double.
    if (MatchController<G>* controller = MatchController<G>::Inst;
        !controller || !controller->stakeHeld()) {
        app().log().warning("no stake was taken for this match: nothing is paid");
        return;
    }
    if (GS<G>::Inst && !GS<G>::Inst->payCoins(winningAmount)) {
        seam::toast("The winnings could not be paid!");
    }
    // Read after payCoins, so that the text shows the balance as the payment left it.
    if (userCoins) userCoins->text = shell::FormatNumber(seam::player()._playerCoins);
    if (loginID == seam::player()._loginID) startRoutine(CoinCollectAnimation());
}

// Sends nine coins from the local player's picture to coinRef, whatever the amount won: half a
// second of real time first, then one coin every 0.1 seconds.
template <class G>
engine::Routine winUI<G>::CoinCollectAnimation() {
    co_await engine::waitRealtime(0.5);
    for (int i = 0; i < 9; ++i) {
        GameObject* from = at(playerImgs, 0);
        if (from && coinRef) flyCoin(*this, coinPrefab, *from, *coinRef);
        co_await engine::waitSeconds(0.1);
    }
}

template <class G>
void winUI<G>::FinishRotate(GameObject& coin) {
    engine::tweens(app()).rotateLocal(coin, {0, 0, 0}, 0.8).setEase(engine::Ease::OutExpo);
}

template <class G>
void winUI<G>::FinishAnim(GameObject& coin) {
    app().destroy(coin);
}

// str names the button pressed. For a rematch the order of the tests matters: practice and bot
// matches must return before the room is examined, because that part expects a second player in
// it.
template <class G>
void winUI<G>::onWinBtnClick(const std::string& str) {
    if (str == "share") {
        startRoutine(ShareScreenshot());
    } else if (str == "rematch") {
        if (inPractice<G>()) {
            // No rematch without an opponent, but Play Again keeps its word: another practice
            // match, as the challenge result plays its level again.
            app().loadScene(profile<G>().thirdModeScene);
            return;
        }
        if (!coversStake<G>()) {
            // A rematch takes the stake again; a balance below it may not ask for one.
            openRewardAlert<G>();
            return;
        }
        if (againstBot<G>()) {
            showOverlay<G>(10, texts().waitForOpponentMsg);
            invoke("RematchGame", 2, [this] { RematchGame(); });
            return;
        }
        const relay::Room* room = link().room();
        // Having left, having no room and being alone in it all count as a lost opponent; the null
        // test must precede playerCount.
        if (opponentLeft || !room || room->playerCount() <= 1) {
            seam::toast("Opponent left the game!");
            link().setAutomaticSceneSync(false);
            return;
        }
        if (playerDeclareCount < 2) {
            seam::toast("Wait for result declare..");
            return;
        }
        showOverlay<G>(10, texts().waitForOpponentMsg);
        // This only asks for a rematch. No scene is loaded here, and the overlay covers the screen
        // while the opponent decides.
        if (relayLobby<G>* lobby = relayLobby<G>::Inst) {
            lobby->raiseMatchEvent(MatchEvent::RematchRequest);
        }
    } else if (str == "back") {
        if (!inPractice<G>()) link().setAutomaticSceneSync(false);
        app().loadScene(profile<G>().menuScene);
    }
}

// Waits for the frame to end, then passes a title line and a message to seam::share. The local
// variable link hides the link() method within this body.
template <class G>
engine::Routine winUI<G>::ShareScreenshot() {
    co_await engine::endOfFrame();
    const std::string title(profile<G>().title);
    const std::string link = GS<G>::Inst ? GS<G>::Inst->downloadLink : std::string();
    seam::share(title + " " + seam::applicationVersion(),
                "Play " + title + " and earn coins! Download the Tarvio app from " + link);
}

// Called two seconds after the click in a bot match. Nobody has to accept, so the room is told
// directly to start the next match.
template <class G>
void winUI<G>::RematchGame() {
    showOverlay<G>(15, texts().LoadingScreenText);
    if (relayRoom<G>* room = relayRoom<G>::instance) room->startMatchIn(2);
}

template <class G>
void winUI<G>::close() {
    app().destroy(gameObject());
}

template <class G>
void winUI<G>::update() {
    // The back key acts as the back button, but is ignored while an overlay is up, so it cannot
    // leave the screen during a rematch wait.
    if (backPressed(app()) && !overlayShown<G>()) onWinBtnClick("back");
}

// --- challengeWinUI

template <class G>
void challengeWinUI<G>::awake() {
    Inst = this;
}

template <class G>
void challengeWinUI<G>::start() {
    setScale(backBtn, 0);
    slideIn(gameObject());
    seam::stopMusic();
}

// A win unlocks the next level; a loss disables that button and shows nextDisableObj.
template <class G>
void challengeWinUI<G>::Init(bool isWin) {
    const shell::LocalizationData& t = texts();
    setActive(nextDisableObj, !isWin);
    if (nextBtn) nextBtn->interactable = isWin;
    // The order must match btnTxts: play again, next challenge, go back. The array holds pointers
    // into the shared texts, so no string is copied.
    const std::string* labels[] = {&t.PlayAgainButton, &t.NextChallengeButton, &t.GoBackButton};
    for (std::size_t i = 0; i < btnTxts.size() && i < 3; ++i)
        detail::localize(btnTxts[i], *labels[i]);
    detail::localize(resultTxt, isWin ? t.CongratulationText : t.LostText);
}

// The chosen mode and level travel to the next scene in the settings object, so they are set
// before loadScene. Without settings no button acts, not even back.
template <class G>
void challengeWinUI<G>::onUIBtnClick(const std::string& str) {
    GS<G>* settings = GS<G>::Inst;
    if (!settings) return;
    if (str == "playagain") {
        settings->_gameMode = MyGameMode::challengeMode;
        app().loadScene(profile<G>().thirdModeScene);
    } else if (str == "nextlevel") {
        settings->challengeIndex += 1;
        // Past the last level the index returns to the first: with ten levels, 9 becomes 10 and
        // then 0. An empty list also ends at 0.
        if (settings->challengeIndex >= static_cast<int>(settings->_challengeList.size())) {
            settings->challengeIndex = 0;
        }
        auto& stored = engine::storedSettings(app());
        stored.setInt(profile<G>().challengeKey, settings->challengeIndex);
        // A failed save is only logged: the new index is already in the settings, so the next
        // level still loads.
        if (const engine::Status saved = stored.save(); !saved) {
            app().log().warning("challenge level not saved: " + saved.error());
        }
        settings->_gameMode = MyGameMode::challengeMode;
        app().loadScene(profile<G>().thirdModeScene);
    } else if (str == "back") {
        app().loadScene(profile<G>().menuScene);
    }
}

template <class G>
void challengeWinUI<G>::update() {
    if (backPressed(app()) && !overlayShown<G>()) onUIBtnClick("back");
}

}  // namespace match

// The template bodies are in this .cpp, so other source files can link only against the games
// instantiated here. A new game needs its own instantiation.
MATCH_INSTANTIATE(winUI)
template class match::challengeWinUI<match::Cricket>;
// The challenge screen is instantiated game by game, apart from winUI, so a game gets it only
// through a line of its own.
template class match::challengeWinUI<match::Pogwick>;
