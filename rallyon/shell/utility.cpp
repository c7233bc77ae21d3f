#include <algorithm>

#include "engine/input/input.h"
#include "engine/storage/storage.h"
#include "rallyon/shell/shell.h"

namespace rallyon {
namespace {

// Writing and reading both go through this key, team 3 being "rallyon_points_3"; changing the text
// would cut players off from the points they have stored.
std::string pointsKey(int teamId) {
    return "rallyon_points_" + std::to_string(teamId);
}

// The default id -1 means no team chosen yet and fails here.
bool validTeam(int id) {
    return id >= 0 && id < kTeamCount;
}

}  // namespace

std::string_view secondPlayerKeys() {
    const shell::game_utility* launch = shell::game_utility::Inst;
    return !launch || launch->gameLanguage == "en"
               ? "2 players: the second player uses the arrow keys and Space."
               : "2 खिलाड़ी: दूसरा खिलाड़ी तीर वाली कुंजियाँ और स्पेस इस्तेमाल करे।";
}

RallyonResult resultFor(int userScore, int oppScore) {
    // Equality is settled first, so the comparison below only has to tell a win from a loss.
    if (userScore == oppScore) return RallyonResult::tie;
    return oppScore > userScore ? RallyonResult::lost : RallyonResult::win;
}

std::string teamName(const shell::game_utility* launch, int teamId) {
    if (!validTeam(teamId)) return {};
    // The fallback at the end cuts the ending "TeamName" off this key, so each key must keep it:
    // "delhiTeamName" gives "delhi".
    const std::string_view key = kTeamNameKeys[static_cast<std::size_t>(teamId)];
    if (launch) {
        // A field whose text is empty is passed over, so an incomplete text table also ends in the
        // fallback.
        for (const shell::LocalizationData::Field& field : shell::LocalizationData::fields())
            if (field.key == key && !(launch->_localData.*field.text).empty())
                return launch->_localData.*field.text;
    }
    // Without a text table the key's city, so a team is never nameless.
    return std::string(key.substr(0, key.size() - std::string_view("TeamName").size()));
}

// --- standings

void recordStanding(engine::App& app, int yourTeam, int oppTeam, RallyonResult result) {
    engine::StoredSettings& settings = engine::storedSettings(app);
    auto add = [&](int team, int points) {
        // An invalid team is skipped on its own, so in a tie the other team still gets its point.
        if (validTeam(team)) settings.setInt(pointsKey(team), settings.getInt(pointsKey(team)) + points);
    };
    // The points go to teams, not to the player: a lost game gives the opponent's team 3.
    switch (result) {
        case RallyonResult::win: add(yourTeam, 3); break;
        case RallyonResult::lost: add(oppTeam, 3); break;
        case RallyonResult::tie:
            add(yourTeam, 1);
            add(oppTeam, 1);
            break;
    }
    // Saved once, after both teams of a tie are updated; a failure is logged and the caller is not
    // told.
    if (!settings.save()) app.log().error("rallyon: the team standings were not saved");
}

std::vector<TeamStanding> readStandings(engine::App& app) {
    const engine::StoredSettings& settings = engine::storedSettings(app);
    std::vector<TeamStanding> standings;
    for (int team = 0; team < kTeamCount; ++team)
        standings.push_back({team, settings.getInt(pointsKey(team))});
    // The rows were added in id order and a stable sort keeps equal ones that way: points 0, 3, 3
    // for teams 0, 1, 2 rank as 1, 2, 0.
    std::stable_sort(standings.begin(), standings.end(),
                     [](const TeamStanding& a, const TeamStanding& b) { return a.points > b.points; });
    return standings;
}

std::string standingsJson(const std::vector<TeamStanding>& standings) {
    std::string json = "[";
    for (const TeamStanding& row : standings) {
        // Anything beyond the opening bracket means a row is already there, so the comma comes
        // only between rows; no rows give "[]".
        if (json.size() > 1) json += ",";
        json += R"({"teamId":")" + std::to_string(row.teamId) + R"(","teamPoint":")" +
                std::to_string(row.points) + "\"}";
    }
    return json + "]";
}

// --- RallyonUtility

void RallyonUtility::awake() {
    // A second copy destroys itself and leaves the first with its teams and score. An object that
    // ensure has already claimed equals Inst and goes on with the setup.
    if (Inst && Inst.get() != this) {
        app().destroy(gameObject());
        return;
    }
    Inst = this;
    TeamBattleShell::Inst = this;
    gameObject().dontDestroyOnLoad();
    // A list filled in beforehand, for example by the template, takes precedence over the built-in
    // one.
    if (BotNames.empty()) BotNames = defaultBotNames();
}

void RallyonUtility::start() {
    // A duplicate that awake has sent for destruction must not go through the setup.
    if (Inst.get() != this) return;
    engine::input(app()).setMultiTouchEnabled(true);
    gameObject().setName("RallyonUtility");
}

void RallyonUtility::playBg(bool isPlay) {
    engine::AudioSource* music = bgSfx.get();
    if (!music) return;
    // Music that is already playing is left alone, so calling this from several screens does not
    // restart the track.
    if (!isPlay)
        music->stop();
    else if (!music->isPlaying())
        music->play();
}

std::string RallyonUtility::getRandomOppName() const {
    engine::Random& random = app().random();
    // The upper bound of range is exclusive, as the index into BotNames below also requires. Draws
    // 4 to 9, six in ten, give a masked number such as "4821XXXX"; the rest give a name with three
    // digits, such as "Kabir407".
    if (random.range(0, 10) >= 4) return std::to_string(random.range(1111, 9999)) + "XXXX";
    if (BotNames.empty()) return std::to_string(random.range(111, 999));
    const std::string& name = BotNames[static_cast<std::size_t>(random.range(0, int(BotNames.size())))];
    return name + std::to_string(random.range(111, 999));
}

RallyonUtility* RallyonUtility::ensure(engine::App& app, std::string_view scene) {
    if (!Inst && app.hasTemplate(kTemplate)) {
        // Inside a scene build the new object's awake waits for the build's end: claim now.
        engine::GameObject* made = app.instantiate(kTemplate);
        if (RallyonUtility* fresh = made ? made->getComponent<RallyonUtility>() : nullptr) {
            Inst = fresh;
            TeamBattleShell::Inst = fresh;
        }
    }
    // The loading overlay comes with the state, as the landing screen makes both.
    if (!rallyon_Preloader::Inst && app.hasTemplate(rallyon_Preloader::kTemplate)) {
        engine::GameObject* made = app.instantiate(rallyon_Preloader::kTemplate);
        if (rallyon_Preloader* fresh = made ? made->getComponent<rallyon_Preloader>() : nullptr)
            rallyon_Preloader::Inst = fresh;
    }
    RallyonUtility* state = Inst;
    if (!state) {
        app.log().error("rallyon: no RallyonUtility template to make the team battle's state");
        return nullptr;
    }
    if (!validTeam(state->yourTeamId)) state->yourTeamId = 0;
    if (!validTeam(state->oppTeamId) || state->oppTeamId == state->yourTeamId)
        state->oppTeamId = state->yourTeamId == 0 ? 1 : 0;
    if (!miniGames(app).find(state->gameName)) state->gameName = std::string(scene);
    return state;
}

bool RallyonUtility::isAlertOpen() const {
    return rallyon_AlertUI::Inst.get() != nullptr;
}

void RallyonUtility::openAlert(std::string_view status, std::string_view title,
                               std::string_view message) {
    // A request made while a dialog is open is dropped, so the open one keeps its status and
    // texts.
    if (isAlertOpen()) return;
    engine::GameObject* made = app().instantiate(templates.alert);
    rallyon_AlertUI* alert = made ? made->getComponent<rallyon_AlertUI>() : nullptr;
    if (!alert) {
        app().log().error("rallyon: no dialog template \"" + templates.alert + "\"");
        return;
    }
    alert->open(status, title, message);
}

const std::vector<std::string>& defaultBotNames() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Names listed twice, such as "Arjun", are drawn twice as often.
    static const std::vector<std::string> names = {
        "Aarav",  "Vivaan", "Aditya", "Vihaan", "Arjun",  "Sai",    "Reyansh", "Ayaan",  "Krishna",
        "Ishaan", "Shaurya", "Atharv", "Advik", "Pranav", "Advaith", "Dhruv",  "Kabir",  "Ritvik",
        "Aarush", "Kayan",  "Darsh",  "Veer",   "Rudra",  "Yash",   "Rohan",   "Kunal",  "Neel",
        "Om",     "Parth",  "Manav",  "Dev",    "Harsh",  "Jay",    "Karan",   "Laksh",  "Mihir",
        "Nakul",  "Ojas",   "Rahul",  "Samar",  "Tanay",  "Uday",   "Varun",   "Ved",    "Yuvan",
        "Zayan",  "Aanya",  "Diya",   "Saanvi", "Ananya", "Aadhya", "Pari",    "Anika",  "Navya",
        "Myra",   "Sara",   "Ira",    "Riya",   "Kiara",  "Avni",   "Meera",   "Tara",   "Isha",
        "Nisha",  "Pooja",  "Priya",  "Sneha",  "Kavya",  "Anvi",   "Jiya",    "Mahi",   "Nitya",
        "Rhea",   "Siya",   "Tanvi",  "Vanya",  "Zara",   "Amit",   "Vikas",   "Sumit",  "Ravi",
        "Ajay",   "Vijay",  "Sanjay", "Deepak", "Gaurav", "Nikhil", "Rohit",   "Sachin", "Virat",
        "Arjun",  "Rohan",  "Dev",    "Riya",   "Isha",   "Karan",  "Veer"};
    return names;
}

}  // namespace rallyon
