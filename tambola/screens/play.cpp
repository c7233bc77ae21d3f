// The live game: the server's calls as balls rolling into a row of the last ten, marks on the
// tickets and the board of 90, and the presenter's voice.
//
// The calls come from the server: those made before the screen opened from the ticket lookup
// (shown without voice), then each relayed "live_ball". When the relay is silent for a while
// (a host without the link) the screen asks the server itself, so it still moves on with
// every call.
#include <algorithm>
#include <filesystem>

#include "engine/sound/sound.h"
#include "nlohmann/json.hpp"
#include "shell/launch/launch.h"
#include "tambola/screens/screens.h"

namespace tambola {
namespace {
// Handed to playDelayed in playCall(), so the recording starts only after this delay, while the
// ball is already rolling.
constexpr double kVoiceDelay = 4;
// Share of the remaining way covered per unit of frame time: at a frame time of 0.02 a ball moves
// 5 * 0.02 = 0.1 of what is left.
constexpr float kBallSpeed = 5;
// Both the limit of balls in the row and the distance, in sibling positions, from a ball to the
// fixed child it steers to.
constexpr int kShownBalls = 10;
constexpr engine::Color kLitNumber = engine::Color::fromBytes(255, 208, 64);
constexpr engine::Color kPlainNumber = engine::Color::fromBytes(200, 210, 240, 150);

// Without a launcher sound counts as on, the same default setSoundIcons() uses, so the icons and
// the voice agree.
bool soundOn() {
    const shell::game_utility* launcher = shell::game_utility::Inst;
    return !launcher || launcher->isSound;
}

engine::Vec2 anchored(engine::Transform& transform) {
    auto* rect = transform.gameObject().getComponent<engine::RectTransform>();
    return rect ? rect->anchoredPosition() : engine::Vec2(0);
}

}  // namespace

// --- tambola_ball

void tambola_ball::Init(std::int32_t called, const gameDetail& game, bool withVoice) {
    // start() reads announce and playCall() reads number and _detail, so these must be set before
    // start() runs.
    number = called;
    _detail = game;
    announce = withVoice;
    if (ballImg && !balSprites.empty()) {
        // The result indexes balSprites, so this relies on range() leaving out its upper bound:
        // five sprites give faces 0 to 4.
        const int face = app().random().range(0, static_cast<int>(balSprites.size()));
        ballImg->sprite = balSprites[static_cast<std::size_t>(face)];
    }
    if (numberTxt) numberTxt->text = std::to_string(number);
}

void tambola_ball::start() {
    // Only the ball in the first place after the fixed children speaks. If a newer one was put
    // before it by the time it starts, it stays silent.
    if (announce && transform().siblingIndex() == tambola_playUI::kFixedChildren) playCall();
}

void tambola_ball::playCall() {
    // The recordings are kept per presenter and number: author_id "7" and number 42 give
    // "7_42.mp3".
    const std::string fileName = _detail.author_id + "_" + std::to_string(number) + ".mp3";
    app().log().info("fileName: " + fileName);
    const std::filesystem::path path =
        std::filesystem::path(app().config().persistentDataFolder) / "TambolaAudios" / fileName;
    app().log().info("playVideo " + path.string());
    std::error_code failed;
    // With the error code passed in, a path that can't be examined counts as no file instead of
    // throwing. The ball then rolls in without a voice.
    if (!std::filesystem::is_regular_file(path, failed)) {
        app().log().info("Something went wrong while buffer video");
        return;
    }
    engine::sound::Probed loaded = engine::sound::load(path);
    if (!loaded.ok()) {
        app().log().warning("the recording " + path.string() + " is unreadable: " + loaded.error);
        return;
    }
    // The sound setting is read once, here; switching sound on later doesn't bring back the voice
    // of this ball.
    if (!_ballSfx || !soundOn()) return;
    _ballSfx->clip = std::make_shared<engine::AudioClip>(std::move(loaded.clip));
    _ballSfx->playDelayed(kVoiceDelay);
}

void tambola_ball::update() {
    engine::Transform* parent = transform().parent();
    auto* rect = gameObject().getComponent<engine::RectTransform>();
    if (!parent || !rect) return;
    const int p = transform().siblingIndex();
    // Each new ball is inserted at kFixedChildren and pushes the older ones back by one. The
    // eleventh ball from the front therefore reaches this limit and removes itself.
    if (p >= kShownBalls + tambola_playUI::kFixedChildren) {
        app().destroy(gameObject());
        return;
    }
    // The places are fixed children of the same parent. The newest ball, at p = kFixedChildren,
    // steers to child kFixedChildren - 10 and the next older one to the child after it. An
    // insertion raises p by one, so the whole row shifts without being told.
    const int target = p - kShownBalls;
    if (target < 0 || target >= parent->childCount()) return;
    const engine::Vec2 to = anchored(parent->child(target));
    const engine::Vec2 from = rect->anchoredPosition();
    // Capped at 1, because a frame time above 0.2 would give a step over 1 and throw the ball past
    // its place.
    const float step = std::min(1.0f, kBallSpeed * static_cast<float>(app().time().deltaTime()));
    rect->setAnchoredPosition(from + (to - from) * step);
}

// --- tambola_playUI

void tambola_playUI::OnNewBallGrab(std::int32_t number) {
    if (engine::App* app = engine::App::current()) context(*app).onNewBallGrab.emit(number);
}

void tambola_playUI::onEnable() {
    // The base class subscribes to the screen switch here; without this call the screen would
    // never react to its key.
    TambolaScreen::onEnable();
    // The link is taken up only if the utility exists at this moment. Otherwise poll() is what
    // brings in the calls.
    if (tambola_utility* utility = tambola_utility::instance) {
        subscribeWhileEnabled(utility->onLiveData,
                              [this](const liveMessage& message) { onLiveData(message); });
    }
}

// Wipes all that belongs to the previous game. following_ stays false until Init(), so no live
// ball or poll acts on a half prepared screen, and Init() has to come after this.
void tambola_playUI::onShow() {
    setSoundIcons(soundOnOff);
    setShown(true);
    if (ticketRect) clearChildren(*ticketRect);
    // The first kFixedChildren are the places the balls steer to and must survive the clearing.
    if (ballParent) clearChildren(*ballParent, kFixedChildren);
    if (tambola_numberUI* board = tambola_numberUI::instance) board->resetAndReInit();
    calls_.clear();
    called_.clear();
    winsAsked_.clear();
    following_ = false;
    overShown_ = false;
}

void tambola_playUI::onHide() {
    // Stops update() from polling and onLiveData() from taking calls. Replies still under way
    // check isShown() themselves.
    following_ = false;
}

// Expects onShow() to have emptied called_, since call() would drop numbers still in it as
// repeats. The tickets are built before the calls are replayed so that their cells can mark them.
void tambola_playUI::Init(const userTicketListing& data, const gameDetail& game) {
    _data = data;
    _gameInfo = game;
    if (titleTxt) titleTxt->text = game.title;
    showCategories();
    if (ticketRect) {
        for (const Tickets& ticket : _data.data.content.tickets) {
            engine::GameObject* made = app().instantiate(ticketCellPrefab, ticketRect.get());
            if (!made) break;
            if (auto* cell = made->getComponent<ticket_cell>()) cell->Init(ticket);
        }
    }
    // Widgets made just now wake at once; their number cells hear the calls below.
    following_ = true;
    // Starts the silence clock now, so the first poll comes a full kPollAfterSilence after
    // opening.
    lastLiveData_ = app().time().unscaledTime();
    // The list holds the earlier calls, so no single latest number is given, and live is false to
    // keep them all silent.
    followCalls(_data.data.content.called_numbers, 0, false);
    // A category may have been won before the screen opened, and no further message need come to
    // reveal it.
    checkOwnWins();
}

void tambola_playUI::showCategories() {
    const auto& events = _data.data.content.events;
    // Labels and events are matched by position; events beyond the labels are not shown.
    for (std::size_t i = 0; i < events.size() && i < _modeLbl.size(); ++i) {
        if (_modeLbl[i]) _modeLbl[i]->text = events[i].title;
        if (i < _modeTxt.size() && _modeTxt[i])
            _modeTxt[i]->text = events[i].getwinner_totalRatio();
    }
}

// Works from the difference between the server's list and called_, so repeated messages change
// nothing and missed calls are caught up. With 5 already called, a live list of 5, 12, 40 leaves
// 12 and 40: 12 is placed quietly and 40 is announced.
void tambola_playUI::followCalls(const std::vector<std::int32_t>& called, std::int32_t latest,
                                 bool live) {
    std::vector<std::int32_t> fresh;
    for (std::int32_t number : called) {
        if (!called_.count(number)) fresh.push_back(number);
    }
    // The single number counts only when the message has no list; zero or less means there is
    // none.
    if (called.empty() && latest > 0 && !called_.count(latest)) fresh.push_back(latest);
    // Only the newest is announced; the ones before it are put in place quietly.
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        // Set before call() emits its events, so it describes the number being handled, and
        // cleared after the loop. For two fresh live numbers it is true for the first and false
        // for the second.
        replaying_ = !live || i + 1 < fresh.size();
        call(fresh[i], !replaying_);
    }
    replaying_ = false;
}

void tambola_playUI::call(std::int32_t number, bool withVoice) {
    // The range is tested first, so a number off the board never enters called_. insert() reports
    // false for a repeat, so each number gets one ball and one event per opening.
    if (number < 1 || number > 90 || !called_.insert(number).second) return;
    calls_.push_back(number);
    SeenDraw& seen = seenDraw(app(), _gameInfo.id);
    // The record is replaced only by a longer one. When a game with 30 recorded calls is reopened,
    // the replay of the first 30 leaves it alone and the 31st call replaces it, so it never
    // shrinks meanwhile.
    if (calls_.size() > seen.calls.size()) seen.calls = calls_;
    // Both events go out before the ball is made, so the listeners hear the number even if there
    // is no row or the prefab fails.
    OnNewBallGrab(number);
    tambola_numberUI::OnNumberUpdate(number, true);
    if (!ballParent) return;
    engine::GameObject* made = app().instantiate(_ballPrebfab, ballParent.get());
    if (!made) return;
    // The newest ball always stands first after the fixed children. Both start() and update() of
    // the ball depend on this order.
    made->transform().setSiblingIndex(kFixedChildren);
    if (auto* ball = made->getComponent<tambola_ball>()) ball->Init(number, _gameInfo, withVoice);
    // A new call rolls in from the row's start; one from the past goes straight to its place.
    auto* rect = made->getComponent<engine::RectTransform>();
    if (rect) rect->setAnchoredPosition(anchored(ballParent->child(withVoice ? 0 : 1)));
    if (!withVoice) {
        // Balls move only gradually in update(), so after a quiet call the older ones are set
        // straight into their shifted places. Otherwise a replay of many calls would show them all
        // sliding.
        for (int p = kFixedChildren + 1; p < ballParent->childCount(); ++p) {
            auto* older = ballParent->child(p).gameObject().getComponent<engine::RectTransform>();
            // Balls pushed past the tenth place have no fixed child to go to; they are left for
            // their own update() to destroy.
            if (older && p - kShownBalls < kFixedChildren)
                older->setAnchoredPosition(anchored(ballParent->child(p - kShownBalls)));
        }
    }
}

void tambola_playUI::onLiveData(const liveMessage& message) {
    // A game_id of 0 is taken as meant for whichever game is open.
    if (message.game_id != 0 && message.game_id != _gameInfo.id) return;  // another game's
    // Handled before the following_ test, so the end is shown even once following has stopped. The
    // message goes on as JSON because the popup parses its text from that.
    if (message.type == "game_end") {
        if (isShown()) gameOver(engine::json::writeRecord(message));
        return;
    }
    if (!isShown() || !following_) return;
    // Any message for this game proves the link works, not just a ball, and puts off the next
    // poll.
    lastLiveData_ = app().time().unscaledTime();
    if (message.type == "live_ball") {
        followCalls(message.called_numbers, message.ball_number, true);
    } else if (message.type == "winner_category") {
        // Only the two counts are taken over, matched by slug; an unknown slug changes nothing.
        for (Events& category : _data.data.content.events) {
            if (category.slug != message.slug) continue;
            category.winner_count = message.winner_count;
            category.total_winner_allowed = message.total_winner_allowed;
        }
        showCategories();
    }
    // A win needs both a completed ticket and a winner count above zero, and these can arrive in
    // either order, so it is checked after each message.
    checkOwnWins();
}

void tambola_playUI::checkOwnWins() {
    for (const Events& category : _data.data.content.events) {
        if (category.winner_count <= 0 || winsAsked_.count(category.slug)) continue;
        // The server decides a category on the call that completes a ticket, so once the
        // calls seen complete one of ours, its winners are known: one question settles it.
        const bool ours =
            std::any_of(_data.data.content.tickets.begin(), _data.data.content.tickets.end(),
                        [&](const Tickets& ticket) {
                            // When the calls can't decide a category, the empty result counts as a
                            // possible win and the server is asked.
                            return completesCategory(category.slug, ticket, called_).value_or(true);
                        });
        if (!ours) continue;
        // Noted before the request goes out, so messages that arrive while the reply is pending
        // don't ask the same question again.
        winsAsked_.insert(category.slug);
        confirmOwnWin(category);
    }
}

void tambola_playUI::confirmOwnWin(const Events& category) {
    engine::net::FormFields form{{"game_id", std::to_string(_gameInfo.id)},
                                 {"category", category.slug}};
    // Copied into the reply handler, which compares it with the game open by then: the screen may
    // have moved on to another one.
    const std::int32_t game = _gameInfo.id;
    startRoutine(post<leaderboardListing>(
        app(), "leaderBoard", std::move(form),
        {.quiet = true, .logPrefix = {}, .keepPreloader = true},
        [this, category, game](const leaderboardListing& listing) {
            if (!isShown() || game != _gameInfo.id) return;
            // Others see a user only by the last four characters of the code.
            const std::string own = maskedUserCode(userCode());
            for (const leaderboardUser& user : listing.data.leaderboard.users) {
                if (user.user_code != own) continue;
                if (tambola_ownWinUI* overlay = tambola_ownWinUI::instance)
                    overlay->announce(category, user.points);
                // One matching row is enough, so a category is announced once even if the user is
                // listed twice.
                return;
            }
        }));
}

void tambola_playUI::gameOver(const std::string& messageJson) {
    // Set first, so a later poll that finds the game completed doesn't bring the popup up again.
    overShown_ = true;
    tambola_gameoverUI* popup = tambola_gameoverUI::instance;
    const tambola_utility* utility = tambola_utility::instance;
    // A popup still open is reused with the new message. A new one is made under the panel, so it
    // is hidden together with this screen.
    if (!popup && utility && panel) {
        engine::GameObject* made = app().instantiate(utility->gameOverPrefab, &panel->transform());
        popup = made ? made->getComponent<tambola_gameoverUI>() : nullptr;
    }
    if (popup) popup->Init(messageJson);
}

void tambola_playUI::update() {
    if (!isShown() || !following_) return;
    if (app().time().unscaledTime() - lastLiveData_ >= kPollAfterSilence) poll();
}

// Moves the silence clock so that only kPollEvery remains to wait. If the silence limit were 20
// and the interval 8, the clock would be set 12 back and the next poll would come after 8. Doing
// this before the request also keeps update() from polling every frame.
void tambola_playUI::poll() {
    // The next question in one call interval, unless live data comes first.
    lastLiveData_ = app().time().unscaledTime() - (kPollAfterSilence - kPollEvery);
    engine::net::FormFields form{{"game_id", std::to_string(_gameInfo.id)},
                                 {"user_code", userCode()}};
    startRoutine(post<userTicketListing>(
        app(), "getUserTicket", std::move(form),
        {.quiet = true, .logPrefix = {}, .keepPreloader = true}, [this](userTicketListing reply) {
            const ticketConent& content = reply.data.content;
            // The reply may arrive after the screen was closed or opened for another game; it must
            // not touch that one.
            if (!isShown() || content.game_id != _gameInfo.id) return;
            // Counts as live, so the newest call missed during the silence is still announced by
            // voice.
            followCalls(content.called_numbers, 0, true);
            // Taken over by position, unlike the live message, and never beyond the number of
            // categories Init() received.
            for (std::size_t i = 0; i < content.events.size(); ++i) {
                if (i < _data.data.content.events.size())
                    _data.data.content.events[i] = content.events[i];
            }
            showCategories();
            checkOwnWins();
            if (content.game_status == "completed") {
                // No more calls can come, so polling ends here. The popup follows only if it
                // hasn't been shown and there is a text for it.
                following_ = false;
                if (!overShown_ && !content.game_over_text.empty()) {
                    // Built as the same message the live link would send, so gameOver() has one
                    // format to handle.
                    liveMessage end;
                    end.type = "game_end";
                    end.game_id = content.game_id;
                    end.msg = content.game_over_text;
                    gameOver(engine::json::writeRecord(end));
                }
            }
        }));
}

void tambola_playUI::onUIBtnClick(const std::string& str) {
    if (str == "allnumber") {
        if (tambola_numberUI* board = tambola_numberUI::instance) board->show(true);
    } else if (str == "winner") {
        if (tambola_winnerUI* winners = tambola_winnerUI::instance) {
            // Init() must come first, because opening the list loads the winners of the game it
            // stored.
            winners->Init(_gameInfo);
            winners->openWinnerUI(true);
        }
    } else if (str == "back") {
        tambola_utility::OnTambolaUI(screen::menu);
    } else if (str == "sound") {
        flipSound(soundOnOff);
    }
}

// --- tambola_numberUI

void tambola_numberUI::awake() {
    instance = this;
    show(false);
}

void tambola_numberUI::OnNumberUpdate(std::int32_t number, bool on) {
    if (engine::App* app = engine::App::current()) context(*app).onNumberUpdate.emit(number, on);
}

void tambola_numberUI::resetAndReInit() {
    if (!_numberParent) return;
    // Destroyed entries still listen until the frame ends: they leave the parent first.
    while (_numberParent->childCount() > 0) {
        engine::GameObject& entry = _numberParent->child(0).gameObject();
        // Leaving the parent lowers childCount(), which is what ends this loop.
        entry.transform().setParent(nullptr, false);
        app().destroy(entry);
        // Inactive entries lose their subscription at once, so old cells don't hear the calls
        // replayed right after.
        entry.setActive(false);
    }
    // At least one column, as the count is divided by below.
    const int rowsOf = std::max(1, columns);
    // Rounds up: 12 columns give (90 + 11) / 12 = 8 rows, the last one partly filled.
    const int rowCount = (90 + rowsOf - 1) / rowsOf;
    for (std::int32_t n = 1; n <= 90; ++n) {
        engine::GameObject* made = app().instantiate(numberPrefab, _numberParent.get());
        if (!made) return;
        const int column = (n - 1) % rowsOf, row = (n - 1) / rowsOf;
        if (auto* rect = made->getComponent<engine::RectTransform>()) {
            // Centres the grid on the parent. With 10 columns and 9 rows, number 1 lies 4.5 cells
            // left and 4 up, and number 90 lies 4.5 right and 4 down.
            rect->setAnchoredPosition({(column - (rowsOf - 1) / 2.0f) * cellSize.x,
                                       ((rowCount - 1) / 2.0f - row) * cellSize.y});
        }
        if (auto* entry = made->getComponent<tambola_number>()) entry->Init(n);
    }
}

void tambola_numberUI::show(bool shown) {
    // Hidden by zero scale and not by deactivating, so the entries stay subscribed and light up
    // while the board is closed. isShown() reads the same scale.
    if (board) board->transform().setLocalScale(engine::Vec3(shown ? 1.0f : 0.0f));
}

bool tambola_numberUI::isShown() const {
    return board && board->transform().localScale().x > 0;
}

void tambola_numberUI::onUIClick(const std::string& str) {
    if (str == "close") show(false);
}

// --- tambola_number

void tambola_number::Init(std::int32_t value) {
    number = value;
    if (_numberTxt) _numberTxt->text = std::to_string(value);
    if (_outline) _outline->setEnabled(false);
    if (face) face->color = kPlainNumber;
}

void tambola_number::onEnable() {
    // The number is compared when a call arrives, not when subscribing, so an entry may be enabled
    // before Init() gives it its value.
    subscribeWhileEnabled(context(app()).onNumberUpdate, [this](std::int32_t called, bool on) {
        if (called != number) return;
        lit = on;
        if (_outline) _outline->setEnabled(on);
        if (face) face->color = on ? kLitNumber : kPlainNumber;
    });
}

}  // namespace tambola
