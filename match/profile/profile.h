// What differs between the four online games, as data. The framework's components are written
// once and read everything game-specific from a GameProfile; a tag type (Cricket, Pogwick,
// Superover, Quiz) gives each game its own component types, so that each keeps its own `Inst`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "shell/records/records.h"

namespace match {

// Wire codes of the match events (one byte each); peers rely on these values.
enum class cricket_RaiseEventType : std::uint8_t {
    RequestScore = 0,
    FinishGame = 1,
    LeftGame = 2,
    RematchRequest = 10,
    RematchAccept = 11,
    RematchDecline = 12,
};

enum class quiz_RaiseEventType : std::uint8_t {
    RequestAnswer = 0,
    RightAnswer = 1,
    WrongAnswer = 2,
    FinishGame = 3,
    LeftGame = 4,
    RematchRequest = 10,
    RematchAccept = 11,
    RematchDecline = 12,
};

// The meaning of an event, whatever its game's code for it.
enum class MatchEvent {
    RequestScore,
    FinishGame,
    LeftGame,
    RematchRequest,
    RematchAccept,
    RematchDecline,
    RequestAnswer,
    RightAnswer,
    WrongAnswer,
};

enum class ThirdMode { Challenge, Practice };

// Which settings field a room's "over" property sets, and ResetGame restores.
enum class OversField { TotalBall, GameOver, None };

// How many payload strings an event carries after the sender's identity.
enum class PayloadShape {
    ScoreWhenGiven,  // run and ball only for a score of 0 or more
    ScoreAlways,     // run and ball always, -1 standing for none
    IdentityOnly,
};

// What a score row adds to its total.
enum class ScoreRule {
    RunsOneToSix,  // 1..6 count; 0, the wicket and anything else add nothing
    AllButWicket,  // every value except the wicket (-1) counts
    AnswerPoints,  // each call adds AnswerPoints
};

enum class BigScore { DigitGroups, TwoDigits };

// What one player's innings may hold. Each client plays its own innings and tells the other
// what happened, so an opponent's event is checked against these rules before it touches a
// score row or the result; one that breaks them forfeits the match.
struct RuleProfile {
    enum class Turns { Balls, Questions };
    Turns turns = Turns::Balls;
    // The values a ball's result may carry.
    std::span<const int> ballResults;
    // Where a ball collects a sum (bounce-batting's pads, a boundary on top), every value of
    // this closed range instead.
    std::optional<std::pair<int, int>> ballResultRange;

    bool allowsBallResult(int result) const;
};

struct GameProfile {
    std::string_view key;     // "cricket": command lines and logs
    std::string_view prefix;  // "cricket_"
    std::string_view title;   // tracking name and share texts
    std::string_view launchMessage;  // the host's message that opens its menu: "launchCricket"

    // --- menu and settings
    std::string_view menuScene;
    std::string_view matchScene;
    ThirdMode thirdMode;
    std::string_view thirdModeScene;  // challenge or practice scene
    bool numericModeArgument;         // OnDashboardBtnClick(MyGameMode) rather than (string)
    bool publicOverChooser;           // the public match first asks for the overs
    OversField overs;
    bool resetsStakeAtMenu;
    bool bannerAdAtMenu;
    std::string shell::LocalizationData::*bottomLine;  // null: no bottom line
    std::string_view challengeKey;                     // stored-settings key, empty: none
    bool needsQuestions;                               // quiz: question list checks and fetches
    std::string_view hostCallName;                     // logged before every host call

    // --- lobby
    std::string_view roomPrefix;   // private room names: prefix + three digits
    std::span<const int> botRuns;  // pool of a bot's runs per ball; empty: answer draws
    bool practiceInRaiseEvent;     // practice matches score locally through RaiseEvent

    // --- events and remote calls
    std::array<std::optional<std::uint8_t>, 9> codes;  // wire code per MatchEvent, absent: unused
    PayloadShape payload;
    int wicketValue;
    std::string_view setPlayerCall;
    bool setPlayerCarriesUid;
    std::string_view prepareStartCall;
    std::string_view playerTemplate;  // network player, under "RelayPrefabs/"

    // --- room and score rows
    bool botHasUid;
    ScoreRule scoreRule;
    std::string_view overResetColour;  // eight hex digits, RGBA

    // --- what the opponent may send
    RuleProfile rules;

    // --- waiting screen and results
    bool searchingTexts;
    BigScore bigScore;
    bool resultStopsMusic;

    bool usesOvers() const { return overs != OversField::None; }
    bool hasPractice() const { return thirdMode == ThirdMode::Practice; }
    bool hasChallenge() const { return thirdMode == ThirdMode::Challenge; }
    std::optional<std::uint8_t> code(MatchEvent event) const {
        return codes[static_cast<int>(event)];
    }
    // The meaning of a wire code; none for a code this game does not use.
    std::optional<MatchEvent> eventOf(std::uint8_t code) const;
    std::string playerTemplatePath() const;
    // The private-room code players see and share: the name after its first ':'.
    static std::string roomCode(std::string_view roomName);
};

extern const GameProfile kCricketProfile;
extern const GameProfile kPogwickProfile;
extern const GameProfile kSuperoverProfile;
extern const GameProfile kQuizProfile;

// All four, and one by its key ("cricket", "pogwick", "superover", "quiz") or null.
std::span<const GameProfile* const> allProfiles();
const GameProfile* findProfile(std::string_view key);

// Tags that give each game its own component types.
template <const GameProfile& Profile, class Events>
struct GameTag {
    static const GameProfile& profile() { return Profile; }
    using EventType = Events;
};
struct Cricket : GameTag<kCricketProfile, cricket_RaiseEventType> {};
struct Pogwick : GameTag<kPogwickProfile, cricket_RaiseEventType> {};
struct Superover : GameTag<kSuperoverProfile, cricket_RaiseEventType> {};
struct Quiz : GameTag<kQuizProfile, quiz_RaiseEventType> {};

template <class G>
inline constexpr bool isQuiz = std::is_same_v<typename G::EventType, quiz_RaiseEventType>;
// The games with challenge levels, and so a challenge result screen.
template <class G>
inline constexpr bool hasChallengeLevels = std::is_same_v<G, Cricket> || std::is_same_v<G, Pogwick>;

}  // namespace match
