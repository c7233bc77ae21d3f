/*
 * Builds the constant data records that describe the four games and answers lookups on them. The
 * three batting games start from one shared base and then overwrite the fields in which they
 * differ, while the quiz fills its record from scratch. Wire codes go into a table indexed by the
 * shared event meaning, so sending is a direct index and receiving is a search through the same
 * table. The finished records are const objects that live for the whole program, so callers can
 * hold pointers to them and spans into their run lists.
 */
#include "match/profile/profile.h"

#include <algorithm>
#include <array>

namespace match {
namespace {

using Codes = decltype(GameProfile::codes);

// The enumerator's position is its slot in the codes table, which has nine entries and is indexed
// unchecked. A new MatchEvent needs a larger table in GameProfile as well.
constexpr int index(MatchEvent event) {
    return static_cast<int>(event);
}

// Both event enums have std::uint8_t as underlying type, so the cast loses nothing.
template <class E>
constexpr std::uint8_t wire(E code) {
    return static_cast<std::uint8_t>(code);
}

// The events of every game, each at the code of the same name in the game's own enum.
template <class T>
Codes everyGamesCodes() {
    // Every slot starts empty, and a slot left empty marks an event the game does not use. That
    // differs from code 0, which is a real code in both enums.
    Codes codes{};
    codes[index(MatchEvent::FinishGame)] = wire(T::FinishGame);
    codes[index(MatchEvent::LeftGame)] = wire(T::LeftGame);
    codes[index(MatchEvent::RematchRequest)] = wire(T::RematchRequest);
    codes[index(MatchEvent::RematchAccept)] = wire(T::RematchAccept);
    codes[index(MatchEvent::RematchDecline)] = wire(T::RematchDecline);
    return codes;
}

// The three answer events stay empty here, so these games never resolve a code to one of them.
Codes cricketCodes() {
    using T = cricket_RaiseEventType;
    Codes codes = everyGamesCodes<T>();
    codes[index(MatchEvent::RequestScore)] = wire(T::RequestScore);
    return codes;
}

Codes quizCodes() {
    using T = quiz_RaiseEventType;
    // The shared names carry different bytes here: FinishGame is 3 for the quiz but 1 for the
    // batting games, which is why the template reads them from T.
    Codes codes = everyGamesCodes<T>();
    codes[index(MatchEvent::RequestAnswer)] = wire(T::RequestAnswer);
    codes[index(MatchEvent::RightAnswer)] = wire(T::RightAnswer);
    codes[index(MatchEvent::WrongAnswer)] = wire(T::WrongAnswer);
    return codes;
}

// Runs a bot may score on one ball; 7 and -1 are the wickets of their games.
constexpr std::array kSevenIsWicketRuns{0, 1, 2, 3, 4, 6, 7};
constexpr std::array kBounceRuns{-1, 0, 1, 2, 3, 4, 6, 8};

// A bounce-batting ball adds every pad it touches (one digit each, counted again only after
// the pad's label has gone) and a boundary's 6. Honest flights collect at most about 20; six
// sixes is a bound no flight reaches, and what stays inside it the replay confirms.
constexpr std::pair kBounceRunRange{-1, 36};

GameProfile battingGame() {
    // The braces matter: GameProfile has no default member initialisers, so they are what makes
    // unset flags false, bottomLine null and the ball range empty.
    GameProfile p{};
    p.numericModeArgument = true;
    p.publicOverChooser = true;
    p.overs = OversField::TotalBall;
    p.resetsStakeAtMenu = true;
    p.hostCallName = "NativeCricketStaticCall : ";
    p.codes = cricketCodes();
    p.payload = PayloadShape::ScoreWhenGiven;
    p.wicketValue = 7;
    p.setPlayerCarriesUid = true;
    p.botHasUid = true;
    p.scoreRule = ScoreRule::RunsOneToSix;
    p.overResetColour = "000000FF";
    p.bigScore = BigScore::DigitGroups;
    p.resultStopsMusic = true;
    p.thirdMode = ThirdMode::Challenge;
    p.botRuns = kSevenIsWicketRuns;
    // The span refers to the array without copying it, which is sound because the array has static
    // storage.
    p.rules.ballResults = kSevenIsWicketRuns;
    return p;
}

GameProfile makeCricket() {
    GameProfile p = battingGame();
    p.key = "cricket";
    p.prefix = "cricket_";
    p.title = "Zandor";
    p.launchMessage = "launchCricket";
    p.menuScene = "swipecricketMenu";
    p.matchScene = "swipecricketGame";
    p.thirdModeScene = "swipecricketChallenge";
    p.bannerAdAtMenu = true;
    p.challengeKey = "zandorChallengeIndex";
    p.roomPrefix = "Zandor:";
    p.setPlayerCall = "RPC_Zandor_SetPlayer";
    p.prepareStartCall = "RPC_Zandor_GamePrepareStart";
    p.playerTemplate = "cricketRPCPlayer";
    return p;
}

GameProfile makePogwick() {
    GameProfile p = battingGame();
    p.key = "pogwick";
    p.prefix = "pogwick_";
    p.title = "Pogwick";
    p.launchMessage = "launchPogwick";
    p.menuScene = "pogwickMenu";
    p.matchScene = "pogwickGame";
    p.thirdModeScene = "pogwickChallenge";
    p.bottomLine = &shell::LocalizationData::PogwickMsg;
    p.challengeKey = "pogwickChallenge";
    p.roomPrefix = "Pogwick:";
    p.botRuns = kBounceRuns;
    // This range takes precedence over the list inherited from battingGame, so a 5 or a 12 passes
    // here although the list holds neither.
    p.rules.ballResultRange = kBounceRunRange;
    p.payload = PayloadShape::ScoreAlways;
    p.wicketValue = -1;
    p.setPlayerCall = "RPC_Pogwick_SetPlayer";
    p.prepareStartCall = "RPC_Pogwick_GamePrepareStart";
    p.playerTemplate = "pogwickRPCPlayer";
    p.scoreRule = ScoreRule::AllButWicket;
    p.overResetColour = "00FF79FF";
    return p;
}

GameProfile makeSuperover() {
    GameProfile p = battingGame();
    p.key = "superover";
    p.prefix = "superover_";
    p.title = "Ovrin";
    p.launchMessage = "launchSuperover";
    p.menuScene = "superoverMenu";
    p.matchScene = "superoverGame";
    p.thirdMode = ThirdMode::Practice;
    p.thirdModeScene = "superoverTutorial";
    // These assignments must follow battingGame, since they override values it has set.
    p.numericModeArgument = false;
    p.publicOverChooser = false;
    p.overs = OversField::GameOver;
    p.bottomLine = &shell::LocalizationData::OvrinMsg;
    p.roomPrefix = "Superover:";
    p.practiceInRaiseEvent = true;
    p.setPlayerCall = "RPC_Superover_SetPlayer";
    p.prepareStartCall = "RPC_Superover_GamePrepareStart";
    p.playerTemplate = "superoverRPCPlayer";
    return p;
}

// No ball results or range are set, so allowsBallResult refuses every value for this game, and
// botRuns stays empty, which selects answer draws.
GameProfile makeQuiz() {
    GameProfile p{};
    p.key = "quiz";
    p.prefix = "quiz_";
    p.title = "Mindvale";
    p.launchMessage = "launchQuiz";
    p.menuScene = "quizMenu";
    p.matchScene = "quizGame";
    p.thirdMode = ThirdMode::Practice;
    p.thirdModeScene = "quizTutorial";
    p.overs = OversField::None;
    p.bannerAdAtMenu = true;
    p.needsQuestions = true;
    p.hostCallName = "NativeQuizStaticCall : ";
    p.roomPrefix = "Quiz:";
    p.practiceInRaiseEvent = true;
    p.codes = quizCodes();
    p.rules.turns = RuleProfile::Turns::Questions;
    p.payload = PayloadShape::IdentityOnly;
    p.wicketValue = 0;
    p.setPlayerCall = "RPC_Quiz_SetPlayer";
    p.prepareStartCall = "RPC_Quiz_PrepareStart";
    p.playerTemplate = "quizRPCPlayer";
    p.scoreRule = ScoreRule::AnswerPoints;
    p.overResetColour = "000000FF";
    p.searchingTexts = true;
    p.bigScore = BigScore::TwoDigits;
    return p;
}

}  // namespace

// The header's extern declarations give these const objects external linkage, which other files
// and the GameTag arguments rely on. Static initialisers in other files must not read their
// fields, as the order of initialisation across files is not fixed.
const GameProfile kCricketProfile = makeCricket();
const GameProfile kPogwickProfile = makePogwick();
const GameProfile kSuperoverProfile = makeSuperover();
const GameProfile kQuizProfile = makeQuiz();

std::span<const GameProfile* const> allProfiles() {
    // Static, because the returned span only points at the array. It holds addresses rather than
    // copies, so each entry is the same object as the named constant.
    static const std::array<const GameProfile*, 4> all{&kCricketProfile, &kPogwickProfile,
                                                       &kSuperoverProfile, &kQuizProfile};
    return all;
}

// The match is exact and case-sensitive; an unknown or empty key gives null, which the caller must
// check.
const GameProfile* findProfile(std::string_view key) {
    for (const GameProfile* profile : allProfiles()) {
        if (profile->key == key) return profile;
    }
    return nullptr;
}

bool RuleProfile::allowsBallResult(int result) const {
    // Both ends count: with -1 to 36, the values -1 and 36 pass and 37 does not.
    if (ballResultRange) return result >= ballResultRange->first && result <= ballResultRange->second;
    return std::find(ballResults.begin(), ballResults.end(), result) != ballResults.end();
}

std::optional<MatchEvent> GameProfile::eventOf(std::uint8_t wireCode) const {
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // An empty optional never equals a value, so unused slots cannot match, not even for code
        // 0. Wire code 1 finds slot 1 (FinishGame) for cricket but slot 7 (RightAnswer) for the
        // quiz.
        if (codes[i] == wireCode) return static_cast<MatchEvent>(i);
    }
    return std::nullopt;
}

std::string GameProfile::playerTemplatePath() const {
    return "RelayPrefabs/" + std::string(playerTemplate);
}

std::string GameProfile::roomCode(std::string_view roomName) {
    const std::size_t colon = roomName.find(':');
    // "Zandor:123" gives "123". A name without a colon gives an empty string, as does one that
    // ends at its first colon; later colons stay in the code.
    return colon == std::string_view::npos ? std::string()
                                           : std::string(roomName.substr(colon + 1));
}

}  // namespace match
