// Records that more than one part of the module passes around: the logged-in player, a match
// participant, a challenge level, the mode enums, the UI text table and the Tambola launch record.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/json/json.h"

namespace shell {

enum class ChallengeType : std::int32_t { targetScore = 0, targetFour = 1, targetSix = 2 };

// How the two batting games were entered.
enum class MyGameMode : std::int32_t {
    playWithFriend = 0,
    playWithTarvioFriend = 1,
    challengeMode = 2
};

// Kind of room.
enum class MyGameType : std::int32_t { Public = 0, Private = 1 };

// The logged-in player; owned by the launch manager for the whole run.
struct PlayerData {
    std::string _loginID;
    std::string _playerName;
    std::string _playerPP;  // a URL (contains "http") or the name of a built-in avatar
    std::int32_t _playerCoins = 0;
};

// One participant of a match, human or bot. A non-empty `_id` on the opponent record of a game's
// settings object marks a bot.
struct PlayerInfo {
    std::uint32_t _uid = 0;  // drawn from 0..2147483647 when a match starts; only logged
    std::string _id;         // empty: no opponent known yet
    std::string _profilePP = "1";
    double score = 0;
    std::string _name;

    std::string userName() const;  // the display form: trimmedName(_name)
    void userName(std::string name) { _name = std::move(name); }
};

// One level of the batting games' challenge mode. Copies are taken from the level list, which
// is never changed in place.
struct Challenge {
    ChallengeType _challengeType = ChallengeType::targetScore;
    std::int32_t wicketCounter = 0;
    std::int32_t targetScore = 0;
    std::int32_t targetCounter = 0;  // fours or sixes still needed
    std::int32_t targetBall = 0;

    bool isWin() const;
    bool isComplete() const;
    std::string targetBallString() const;
    std::string targetScoreString() const;
    std::string wicketCounterString() const;
    std::string targetCounterString() const;  // "3 sixes", "1 four", "12"
};

// Declared record shapes of the host's login and win answers; no component fills them.
struct LoginResponseData {
    std::string user_id;
    std::string user_name;
    std::string user_pp;
    std::int32_t user_coin = 0;
    std::string device_id;
    std::string device_type;
};
struct LoginResponse {
    std::string en;
    std::string status;
    std::string message;
    LoginResponseData data;
};
struct WinResponseData {
    std::string loginID;
    double winCoins = 0;
};
struct WinResponse {
    std::string en;
    std::string status;
    std::string message;
    WinResponseData data;
};

// The 101 UI text keys in declaration order; language files are JSON objects with these members.
// Left as laid out: clang-format rewraps a list of macro calls again on every run.
// clang-format off
#define SHELL_LOCALIZATION_KEYS(X)                                                                 \
    X(LoadingScreenText)                                                                           \
    X(LoadingScreenTextBottom)                                                                     \
    X(SearchingOpponent)                                                                           \
    X(Question)                                                                                    \
    X(TimeLeft)                                                                                    \
    X(Score)                                                                                       \
    X(Overs)                                                                                       \
    X(YourScore)                                                                                   \
    X(CongratulationText)                                                                          \
    X(LostText)                                                                                    \
    X(GameoverText)                                                                                \
    X(PlayAgainButton) X(NextChallengeButton) X(GoBackButton) X(Waiting) X(PleaseWait) X(          \
        WaitingResult) X(Connecting) X(ConnectingTarvio) X(SwipeMessage) X(AlertText) X(ExitMsg1)  \
        X(ExitMsg2) X(LeaveMsg1) X(RematchMsg1) X(NetworkErrorTitle) X(DisconnectMsg1) X(          \
            CoinsMsg1) X(InternetError) X(rewardAlertMsg) X(RallyonMsg) X(OvrinMsg) X(PogwickMsg)  \
            X(selectTeamMsg) X(changeTeamMsg) X(chooseOpponentMsg) X(chooseGameMsg) X(playMsg) X(  \
                nextMsg) X(backMsg) X(yesMsg) X(noMsg) X(findingOppMsg) X(waitBattleStartMsg)      \
                X(rallyonStandingMsg) X(teamRankMsg) X(teamNameMsg) X(teamPointMsg) X(             \
                    howToPlayMsg) X(okMsg) X(playAgainMsg) X(playAnotherGameMsg)                   \
                    X(playWithAnotherTeamMsg) X(exitMsg) X(watchMsg) X(tryAgainMsg) X(             \
                        noThanxMsg) X(privateTitleMsg) X(privateMsg) X(createBtnMsg) X(joinBtnMsg) \
                        X(createTitleMsg) X(createMsg) X(entryCoinMsg) X(chooseOverMsg) X(         \
                            joinTitleMsg) X(joinMsg) X(fieldPlaceHolderMsg) X(tapAndShareMsg)      \
                            X(roomCodeMsg) X(ballIndicatorMsg) X(ballIndicatorMsg1) X(             \
                                yourInformationMsg) X(oppInformationMsg) X(swipeMsg) X(readyMsg)   \
                                X(createPrivateRoomMsg) X(joinPrivateRoomMsg) X(                   \
                                    waitForOpponentMsg) X(readyTitleMsg) X(slowMsg) X(mediumMsg)   \
                                    X(fastMsg) X(playWithFriendsMsg) X(playWithTarvioFriendsMsg)   \
                                        X(practiceModeMsg) X(challengeModeMsg) X(playglobalMsg)    \
                                            X(chennaiTeamName) X(delhiTeamName) X(kolkataTeamName) \
                                                X(punjabTeamName) X(mumbaiTeamName)                \
                                                    X(rajasthanTeamName) X(bangaloreTeamName)      \
                                                        X(hyderabadTeamName) X(ballLblMsg)         \
                                                            X(wicketLblMsg) X(targetLblMsg)       \
    X(OpponentForfeitMsg) X(RoomTermsMismatchMsg)
// clang-format on

// The UI texts of one language. A key missing from the language file stays empty.
struct LocalizationData {
#define SHELL_LOCALIZATION_MEMBER(key) std::string key;
    SHELL_LOCALIZATION_KEYS(SHELL_LOCALIZATION_MEMBER)
#undef SHELL_LOCALIZATION_MEMBER

    struct Field {
        std::string_view key;
        std::string LocalizationData::*text;
    };
    // Every key with its member, in declaration order.
    static std::span<const Field> fields();
};

// Tambola launch record, as the host sends it with launchTambola.
struct tambola_obj_1 {
    std::string url;
    std::string timestamp;  // version of the file at `url`
};
struct tambola_obj_0 {
    tambola_obj_1 en;
    tambola_obj_1 hi;
};
struct tambola_data {
    tambola_obj_0 background_image;
    tambola_obj_0 how_to_play;
    tambola_obj_1 download_audio;  // carried; no screen reads it
};
struct tambolaData {
    std::string user_code;             // the user's identity on the Tambola server
    std::string lang;                  // "en" or "hi"
    struct tambola_data tambola_data;  // same name as its type, as the launch JSON has it

    // The background of the current language; null for a language other than "en" and "hi".
    const tambola_obj_1* tambola_bg() const;
    // Cache file name of the background, without extension: a new timestamp is a new file.
    std::string getbgFileName() const;
    // How-to-play page of the current language; `fallbackUrl` for any other language.
    std::string getHowToPlayUrl(std::string_view fallbackUrl) const;
};

// Field lists for the engine's JSON record reader and writer.
void jsonFields(engine::json::Fields& f, LoginResponseData& r);
void jsonFields(engine::json::Fields& f, LoginResponse& r);
void jsonFields(engine::json::Fields& f, WinResponseData& r);
void jsonFields(engine::json::Fields& f, WinResponse& r);
void jsonFields(engine::json::Fields& f, LocalizationData& r);
void jsonFields(engine::json::Fields& f, tambola_obj_1& r);
void jsonFields(engine::json::Fields& f, tambola_obj_0& r);
void jsonFields(engine::json::Fields& f, struct tambola_data& r);
void jsonFields(engine::json::Fields& f, tambolaData& r);

// The 31 built-in bot display names: 22 first-name handles (one listed twice, so it is drawn
// twice as often) and 9 masked numbers.
extern const std::array<std::string_view, 31> kBotNames;

}  // namespace shell
