/*
 * Plays one two-player match over a real relay and records what both players saw. playMatch runs a
 * Side per thread, each inside its own host; a Side connects, then loops over waiting for traffic,
 * seeking a room and raising balls on the beat, while the listener callbacks move it on and fill
 * its record. The threads share the start time and the roomReady flag, which holds the guest back
 * until the master has a room. Each thread writes its own SideRecord, and both are joined before
 * the records are returned.
 */
#include "tests/network/link_match.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

namespace testnet {
namespace {

// A ball carries the sender's login and the ball number from 0; a finish carries the login and the
// ball count.
constexpr uint8_t kBall = 1;
constexpr uint8_t kFinish = 2;
const char* const kScene = "match";

using Clock = std::chrono::steady_clock;

// The options the framework gives its relay client (match/net).
relay::ClientOptions frameworkOptions(std::vector<std::string>& log) {
    relay::ClientOptions options;
    options.rejoinSeconds = 10;
    options.fullRoomStartSeconds = 10;
    options.identityRule = relay::IdentityRule{"loginID", 0};
    options.log = [&log](const std::string& line) { log.push_back(line); };
    return options;
}

class Side : relay::Listener {
public:
    Side(const MatchPlan& plan, bool master, std::atomic<bool>& roomReady, Clock::time_point start)
        : plan_(plan),
          master_(master),
          login_(master ? "c1-login" : "c2-login"),
          roomReady_(roomReady),
          start_(start),
          client_(frameworkOptions(record_.notes)) {
        client_.addListener(this);
        client_.setLocalPlayerProperties({{"loginID", login_}});
        client_.setSceneLoader([this](const std::string& name) {
            // The guest starts playing here, when the master's scene change reaches it. The master
            // also calls beginPlay itself, and the guard in there makes a second call harmless.
            if (name == kScene) beginPlay();
        });
        client_.setAutomaticSceneSync(true);
    }

    SideRecord play() {
        client_.connect(plan_.relayHost, plan_.relayPort, "net");
        const double limit = plan_.limitSeconds;
        // The clock started before both threads did, so the limit covers connecting and finding
        // the room as well as the play.
        while (now() < limit && !record_.decided()) {
            client_.waitForTraffic(std::chrono::milliseconds(5));
            seek();
            beat();
        }
        client_.disconnect();
        return record_;
    }

private:
    double now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

    void seek() {
        if (sought_ || !client_.isConnectedAndReady()) return;
        // Without this wait a private join could arrive before the master has made the room.
        if (!master_ && !roomReady_) return;
        sought_ = true;
        if (!master_) {
            plan_.room.empty() ? client_.joinRandomRoom(plan_.filter)
                               : client_.joinRoom(plan_.room);
        } else if (plan_.room.empty()) {
            client_.joinRandomRoom(plan_.filter);
        } else {
            client_.createRoom(plan_.room, roomOptions());
        }
    }
    relay::RoomOptions roomOptions() const {
        relay::Strings keys;
        for (const auto& [key, value] : plan_.filter) keys.push_back(key);
        return relay::RoomOptions{true, plan_.room.empty(), 2, plan_.filter, keys};
    }

    void beginPlay() {
        if (playing_) return;
        playing_ = true;
        nextBallAt_ = now();
    }

    void beat() {
        if (!playing_ || finishSent_ || now() < nextBallAt_) return;
        // A side keeps playing while its link is down, as a phone does.
        if (ballsSent_ < plan_.balls) {
            client_.raiseEvent(kBall, {login_, std::to_string(ballsSent_)});
            ++ballsSent_;
            record_.lastBallAt = now();
            if (master_ && ballsSent_ == plan_.faultAfterBall && plan_.fault) plan_.fault();
            // Added to the planned time, not to now(), so a late pass does not shift the beat: 24
            // balls at 0.25 s end 5.75 s after the first.
            nextBallAt_ += plan_.ballSeconds;
        }
        if (ballsSent_ == plan_.balls) {
            // A refused finish leaves finishSent_ false, so it is raised again on later passes
            // once the next beat is due.
            finishSent_ = client_.raiseEvent(kFinish, {login_, std::to_string(ballsSent_)});
        }
    }

    void onCreatedRoom() override { roomReady_ = true; }
    void onJoinedRoom() override {
        if (master_) roomReady_ = true;
    }
    void onJoinRandomFailed(relay::ErrorCode code, const std::string&) override {
        // For the master an empty search means making the room; sought_ stays true, so no second
        // search starts meanwhile.
        if (code == relay::ErrorCode::NoMatchingRoom && master_) {
            client_.createRoom("", roomOptions());
        } else {
            sought_ = false;  // the lobby tries again
        }
    }
    void onJoinRoomFailed(relay::ErrorCode code, const std::string& message) override {
        record_.notes.push_back("join failed " + std::to_string(static_cast<int>(code)) + ": " +
                                message);
        sought_ = false;
    }
    void onCreateRoomFailed(relay::ErrorCode, const std::string& message) override {
        record_.notes.push_back("create failed: " + message);
        sought_ = false;
    }
    void onPlayerEntered(const relay::Player&) override {
        if (master_ && client_.room() && client_.room()->playerCount() == 2) {
            client_.loadScene(kScene);
            beginPlay();
        }
    }
    void onPlayerLeft(const relay::Player&) override {
        // After both finishes the other side leaving is the normal end, not a walkover.
        if (playing_ && !record_.finished()) record_.otherLeft = true;
    }
    void onRejoined() override { ++record_.rejoins; }
    void onDisconnected(relay::DisconnectCause cause) override {
        if (playing_) record_.disconnected = cause;
    }
    void onStartTimedOut() override { record_.notes.push_back("start timed out"); }
    void onEvent(const relay::Event& event) override {
        // A side's own events come back to it as well: its own balls are skipped, but its own
        // finish is counted, and a result needs both finishes.
        const bool mine = event.sender == client_.localPlayer().actorNumber;
        if (event.code == kBall && !mine && event.payload.size() == 2) {
            record_.othersBalls.push_back(std::stoi(event.payload[1]));
        } else if (event.code == kFinish) {
            ++(mine ? record_.ownFinishes : record_.othersFinishes);
            if (record_.finished() && record_.resultAt < 0) record_.resultAt = now();
        }
    }

    const MatchPlan& plan_;
    const bool master_;
    const std::string login_;
    std::atomic<bool>& roomReady_;
    const Clock::time_point start_;
    // Declared before client_, whose log callback writes into notes: the record must exist first
    // and be destroyed last.
    SideRecord record_;
    relay::Client client_;
    bool sought_ = false, playing_ = false, finishSent_ = false;
    int ballsSent_ = 0;
    double nextBallAt_ = 0;
};

bool sawEveryBall(const SideRecord& side, int balls) {
    // For 3 balls the list must be exactly 0, 1, 2, so a lost, repeated or reordered ball fails.
    std::vector<int> expected(balls);
    std::iota(expected.begin(), expected.end(), 0);
    return side.othersBalls == expected;
}

}  // namespace

bool MatchRecord::agreed() const {
    return sawEveryBall(master, balls) && sawEveryBall(guest, balls) && master.ownFinishes == 1 &&
           master.othersFinishes == 1 && guest.ownFinishes == 1 && guest.othersFinishes == 1;
}

double MatchRecord::timeToResult() const {
    if (master.resultAt < 0 || guest.resultAt < 0) return -1;
    // Last balls at 5.8 and 5.9 and results at 6.0 and 6.1 give 6.1 - 5.9 = 0.2 s.
    return std::max(master.resultAt, guest.resultAt) -
           std::max(master.lastBallAt, guest.lastBallAt);
}

MatchRecord playMatch(const TestNet& net, const MatchPlan& masterPlan, const MatchPlan& guestPlan) {
    std::atomic<bool> roomReady{false};
    const Clock::time_point start = Clock::now();
    MatchRecord record;
    record.balls = masterPlan.balls;
    auto run = [&](bool master, SideRecord& into) {
        TestNet::Inside inside(net, master ? "c1" : "c2");
        if (!inside.entered()) {
            // The record stays undecided, so stuck() reports this match.
            into.notes.push_back("could not enter the host");
            return;
        }
        Side side(master ? masterPlan : guestPlan, master, roomReady, start);
        into = side.play();
    };
    std::thread masterThread(run, true, std::ref(record.master));
    std::thread guestThread(run, false, std::ref(record.guest));
    masterThread.join();
    guestThread.join();
    return record;
}

}  // namespace testnet
