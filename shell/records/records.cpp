/*
 * Gives the shared records their behaviour: when a challenge is won or over, how its counters read
 * on screen, which Tambola files belong to the current language, and which JSON member feeds which
 * field. Challenge counters run down towards zero, and both outcome tests go through goalCounter,
 * so they agree on what the goal is. The jsonFields overloads hold the wire names, which must stay
 * equal to those in the host's JSON.
 */
#include "shell/records/records.h"

#include "shell/utilities/utilities.h"

namespace shell {
namespace {

std::string nonNegative(std::int32_t value) {
    return std::to_string(value < 0 ? 0 : value);
}

// The counter a challenge of this type must bring to zero; null for an unknown type.
const std::int32_t* goalCounter(const Challenge& c) {
    // Fours and sixes share targetCounter. There is no default branch, so a number outside the
    // enum, which a cast can produce, ends in the null below.
    switch (c._challengeType) {
        case ChallengeType::targetScore:
            return &c.targetScore;
        case ChallengeType::targetFour:
        case ChallengeType::targetSix:
            return &c.targetCounter;
    }
    return nullptr;
}

}  // namespace

std::string PlayerInfo::userName() const {
    return trimmedName(_name);
}

// Uses <= because one shot can overshoot: 2 runs needed and 6 scored leaves -4, still a win. An
// unknown type never wins.
bool Challenge::isWin() const {
    const std::int32_t* goal = goalCounter(*this);
    return goal && *goal <= 0;
}

// Over means won, out of wickets or out of balls, so isWin is needed to tell the outcome. With 2
// sixes needed, 1 wicket and 0 balls left, this is true while isWin is false. An unknown type is
// never complete.
bool Challenge::isComplete() const {
    const std::int32_t* goal = goalCounter(*this);
    return goal && (*goal <= 0 || wicketCounter <= 0 || targetBall <= 0);
}

std::string Challenge::targetBallString() const {
    return nonNegative(targetBall);
}
std::string Challenge::targetScoreString() const {
    return nonNegative(targetScore);
}
std::string Challenge::wicketCounterString() const {
    return nonNegative(wicketCounter);
}

std::string Challenge::targetCounterString() const {
    // Singular only for 0 and 1 left: an overshoot (negative) reads "0 sixes".
    const bool singular = targetCounter >= 0 && targetCounter < 2;
    switch (_challengeType) {
        case ChallengeType::targetFour:
            return nonNegative(targetCounter) + (singular ? " four" : " fours");
        case ChallengeType::targetSix:
            return nonNegative(targetCounter) + (singular ? " six" : " sixes");
        case ChallengeType::targetScore:
            break;
    }
    return nonNegative(targetCounter);
}

// The key list that declares the members also builds this table, so a key added there appears in
// both, and its JSON name is the member's own spelling. The table is static, which keeps the
// returned span valid after the call.
std::span<const LocalizationData::Field> LocalizationData::fields() {
#define SHELL_LOCALIZATION_FIELD(key) Field{#key, &LocalizationData::key},
    static const Field table[] = {SHELL_LOCALIZATION_KEYS(SHELL_LOCALIZATION_FIELD)};
#undef SHELL_LOCALIZATION_FIELD
    return table;
}

// The result points into this record and must not be kept beyond it.
const tambola_obj_1* tambolaData::tambola_bg() const {
    if (lang == "en") return &tambola_data.background_image.en;
    if (lang == "hi") return &tambola_data.background_image.hi;
    return nullptr;
}

// For "hi" with timestamp "17" this gives "background_image_hi17"; a language without a background
// gives the name with no stamp.
std::string tambolaData::getbgFileName() const {
    const tambola_obj_1* bg = tambola_bg();
    return "background_image_" + lang + (bg ? bg->timestamp : std::string());
}

// The fallback depends on the language alone: an empty url under "en" or "hi" is returned empty.
std::string tambolaData::getHowToPlayUrl(std::string_view fallbackUrl) const {
    if (lang == "en") return tambola_data.how_to_play.en.url;
    if (lang == "hi") return tambola_data.how_to_play.hi.url;
    return std::string(fallbackUrl);
}

void jsonFields(engine::json::Fields& f, LoginResponseData& r) {
    f("user_id", r.user_id)("user_name", r.user_name)("user_pp", r.user_pp);
    f("user_coin", r.user_coin)("device_id", r.device_id)("device_type", r.device_type);
}

void jsonFields(engine::json::Fields& f, LoginResponse& r) {
    f("en", r.en)("status", r.status)("message", r.message)("data", r.data);
}

void jsonFields(engine::json::Fields& f, WinResponseData& r) {
    f("loginID", r.loginID)("winCoins", r.winCoins);
}

void jsonFields(engine::json::Fields& f, WinResponse& r) {
    f("en", r.en)("status", r.status)("message", r.message)("data", r.data);
}

void jsonFields(engine::json::Fields& f, LocalizationData& r) {
    for (const auto& field : LocalizationData::fields()) f(field.key, r.*field.text);
}

void jsonFields(engine::json::Fields& f, tambola_obj_1& r) {
    f("url", r.url)("timestamp", r.timestamp);
}

void jsonFields(engine::json::Fields& f, tambola_obj_0& r) {
    f("en", r.en)("hi", r.hi);
}

void jsonFields(engine::json::Fields& f, struct tambola_data& r) {
    f("background_image", r.background_image)("how_to_play", r.how_to_play);
    f("download_audio", r.download_audio);
}

void jsonFields(engine::json::Fields& f, tambolaData& r) {
    f("user_code", r.user_code)("lang", r.lang)("tambola_data", r.tambola_data);
}

// The size is part of the type: with fewer names the array would still compile and end in empty
// ones, so change the count here and in the header together.
const std::array<std::string_view, 31> kBotNames = {
    "Aarav",      "Vihaan",     "Ishaan",     "Kabir",      "Rohan",      "Arjun",
    "Meera",      "Ananya",     "Diya",       "Saanvi",     "Kavya",      "Neha",
    "Riya",       "Aditya",     "Karan",      "Rahul",      "Rahul",      "Priya",
    "Vikram99",   "Tanvi07",    "Dev2021",    "Aisha12",    "xxxxxx4821", "xxxxxx1937",
    "xxxxxx7702", "xxxxxx3158", "xxxxxx9264", "xxxxxx5013", "xxxxxx6489", "xxxxxx2376",
    "xxxxxx8840",
};

}  // namespace shell
