/*
 * Decides which of the opponent's reported events may count in the current match.
 * OnlineMatch::begin numbers the match and gives both seats a fresh InningsCheck, so it has to run
 * before a stake is claimed or an event judged. OnlineMatch::judge first settles which seat sent
 * an event, then passes the opponent's events to that seat's InningsCheck, whose counters move
 * only when an event is accepted. One broken rule marks the opponent's seat as forfeited until
 * begin fills it again.
 */
#include "match/framework/online_match.h"

#include "shell/utilities/utilities.h"

namespace match {

// --- InningsCheck

std::optional<std::string> InningsCheck::admit(MatchEvent event, const relay::Strings& payload) {
    const bool questions = rules_->turns == RuleProfile::Turns::Questions;
    switch (event) {
        case MatchEvent::RequestScore:
            if (questions) return "a score in a quiz";
            return admitBall(payload);
        case MatchEvent::RequestAnswer:
            if (!questions) return "a question in a batting game";
            // turns_ counts the questions asked so far. With a length of 5, the fifth request
            // arrives at turns_ 4 and passes; a sixth finds 5 and is refused as question 6.
            if (finished_ || awaiting_ || turns_ >= length_) {
                return "question " + std::to_string(turns_ + 1) + " asked out of turn";
            }
            ++turns_;
            awaiting_ = true;
            return std::nullopt;
        case MatchEvent::RightAnswer:
        case MatchEvent::WrongAnswer:
            if (!questions) return "an answer in a batting game";
            if (!awaiting_) return "an answer to no question";
            // Clearing the flag makes a second answer to the same question fail the test above.
            awaiting_ = false;
            ++answers_;
            return std::nullopt;
        case MatchEvent::FinishGame:
            return admitFinish();
        // These events touch no counter, so they pass at any point, even after the finish.
        case MatchEvent::LeftGame:
        case MatchEvent::RematchRequest:
        case MatchEvent::RematchAccept:
        case MatchEvent::RematchDecline:
            return std::nullopt;
    }
    return "an event of no game";
}

// Reads the run from payload[3] and the zero-based ball number from payload[4]. turns_ moves only
// after the last test, so a refused ball leaves the innings as it was.
std::optional<std::string> InningsCheck::admitBall(const relay::Strings& payload) {
    if (payload.size() < 5) return "a score without its ball";
    const std::optional<std::int32_t> run = shell::parseInt32(payload[3]);
    const std::optional<std::int32_t> ball = shell::parseInt32(payload[4]);
    if (!run || !ball) return "a score that is not a number";
    if (finished_) return "a score after the innings ended";
    // The count of balls taken is also the number of the next one: after three balls only ball 3
    // fits, so a repeated 2 or a skipped-to 4 is refused.
    if (*ball != turns_) {
        return "ball " + std::to_string(*ball) + " where ball " + std::to_string(turns_) +
               " was due";
    }
    if (turns_ >= length_) return "a ball past the innings' " + std::to_string(length_);
    if (!rules_->allowsBallResult(*run)) return "a ball result of " + std::to_string(*run);
    ++turns_;
    return std::nullopt;
}

// A quiz is measured by answers, not by questions asked: with five asked and four answered, the
// finish is refused as 4 of 5.
std::optional<std::string> InningsCheck::admitFinish() {
    if (finished_) return "a second finish";
    const bool questions = rules_->turns == RuleProfile::Turns::Questions;
    const int done = questions ? answers_ : turns_;
    if (awaiting_ || done < length_) {
        return "a finish after " + std::to_string(done) + " of " + std::to_string(length_);
    }
    finished_ = true;
    return std::nullopt;
}

// --- OnlineMatch

bool OnlineMatch::begin(const relay::Room& room, int localActor, const RuleProfile& rules,
                        int length) {
    // The same room keeps counting, so a rematch in room "abc" goes from "abc#1" to "abc#2";
    // another room starts again at 1.
    if (room.name != room_) {
        room_ = room.name;
        matchesInRoom_ = 0;
    }
    id_ = room_ + "#" + std::to_string(++matchesInRoom_);
    rematchAskedByMe_ = rematchAskedByOpponent_ = false;
    hasOpponent_ = false;
    auto loginOf = [](const relay::Player& player) {
        const auto found = player.customProperties.find("loginID");
        return found == player.customProperties.end() ? std::string() : found->second;
    };
    for (const auto& [actor, player] : room.players) {
        // The check keeps a pointer to rules, so the profile must outlive the match.
        Seat seat{actor, loginOf(player), InningsCheck(rules, length), false};
        if (actor == localActor) {
            local_ = std::move(seat);
        } else if (!hasOpponent_) {
            opponent_ = std::move(seat);
            hasOpponent_ = true;
        }
    }
    return !hasOpponent_ || (!opponent_.loginID.empty() && opponent_.loginID != local_.loginID);
}

bool OnlineMatch::claimStake() {
    // Comparing ids instead of keeping a flag means begin has nothing to reset: a new id opens the
    // claim again.
    if (!begun() || stakeTakenFor_ == id_) return false;
    stakeTakenFor_ = id_;
    return true;
}

const OnlineMatch::Seat* OnlineMatch::seatOf(int actor) const {
    if (actor == local_.actor) return &local_;
    // begin clears hasOpponent_ but not opponent_, so without this test a seat from an earlier
    // match could still be found.
    if (hasOpponent_ && actor == opponent_.actor) return &opponent_;
    return nullptr;
}

bool OnlineMatch::claimsOwnSeat(int actor, const std::string& loginID) const {
    const Seat* seat = seatOf(actor);
    return seat && seat->loginID == loginID;
}

Judgement OnlineMatch::judge(int senderActor, MatchEvent event, const relay::Strings& payload) {
    if (!begun()) return {Verdict::Drop, "no match has begun"};
    const Seat* seat = seatOf(senderActor);
    if (!seat) return {Verdict::Drop, "actor " + std::to_string(senderActor) + " has no seat"};
    if (payload.empty() || payload[0] != seat->loginID) {
        return {Verdict::Drop, "actor " + std::to_string(senderActor) + " claims \"" +
                                   (payload.empty() ? std::string() : payload[0]) +
                                   "\", not its own login"};
    }
    // This client's own events are its own game's doing.
    if (seat == &local_) return {};
    if (opponent_.forfeited) return {Verdict::Drop, "the opponent has forfeited"};
    // admit records the event as well as testing it, so it must run just once per event.
    if (std::optional<std::string> broken = opponent_.innings.admit(event, payload)) {
        opponent_.forfeited = true;
        return {Verdict::Forfeit, *broken};
    }
    return {};
}

void OnlineMatch::noteRematchRequest(bool mine) {
    (mine ? rematchAskedByMe_ : rematchAskedByOpponent_) = true;
}

bool OnlineMatch::mayAcceptRematch(bool mine) const {
    // Mine: this player said yes to the opponent's request; theirs: to this player's.
    return mine ? rematchAskedByOpponent_ : rematchAskedByMe_;
}

}  // namespace match
