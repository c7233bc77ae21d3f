#include "match/screens/screens.h"

#include "engine/input/input.h"
#include "engine/media/media.h"
#include "shell/pictures/pictures.h"

namespace match::screens {
namespace {

using engine::App;
using engine::Color;
using engine::Transform;
using engine::Vec2;

const Color kPanel = Color::fromBytes(24, 32, 56, 235);
const Color kButton = Color::fromBytes(255, 176, 32);
const Color kBlocker = Color::fromBytes(0, 0, 0, 150);
const Color kSheet = Color::fromBytes(16, 20, 40);
// The match screen's score rows, and the top of the result screen's sheet just below them.
constexpr float kScoreRowY = 540;
constexpr float kScoreRowHeight = 140;
constexpr float kResultTop = kScoreRowY - kScoreRowHeight / 2 - 8;

GameObject& widget(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size) {
    GameObject& object = engine::createWidget(app, std::move(name), &parent);
    auto& rect = *object.getComponent<engine::RectTransform>();
    rect.setSize(size);
    rect.setAnchoredPosition(position);
    return object;
}

GameObject& panel(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size,
                  Color colour = kPanel) {
    GameObject& object = widget(app, std::move(name), parent, position, size);
    object.addComponent<engine::Image>().color = colour;
    return object;
}

// A full-size child that catches every press beneath a popup.
GameObject& blocker(App& app, Transform& parent) {
    GameObject& object = engine::createWidget(app, "blocker", &parent);
    object.getComponent<engine::RectTransform>()->stretch();
    object.addComponent<engine::Image>().color = kBlocker;
    return object;
}

Ref<Text> label(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size,
                int fontSize = 30, std::string text = {}) {
    GameObject& object = widget(app, std::move(name), parent, position, size);
    Text& made = object.addComponent<Text>();
    made.fontSize = fontSize;
    made.resizeTextForBestFit = true;
    made.resizeTextMaxSize = fontSize;
    made.raycastTarget = false;
    made.text = std::move(text);
    return made;
}

struct Labelled {
    GameObject* object;
    engine::Button* button;
    Ref<Text> text;
};

// What a button shows until its screen sets a localized text: a sign for the steppers and
// the close button, a word for the rest.
std::string caption(const std::string& value) {
    if (value == "plus" || value == "oplus") return "+";
    if (value == "minus" || value == "ominus") return "\u2212";
    if (value == "close") return "\u00d7";
    if (value == "share") return "Share";
    return value;
}

// A button named after the string it hands to `handler` (or given its own `name`).
Labelled button(App& app, Transform& parent, const std::string& value, Vec2 position,
                std::function<void(const std::string&)> handler, Vec2 size = {220, 80},
                const std::string& name = {}) {
    GameObject& object = panel(app, name.empty() ? value : name, parent, position, size, kButton);
    auto& made = object.addComponent<engine::Button>();
    made.sendOnClick(std::move(handler), value);
    // The signs fill their small square buttons; words keep the usual size.
    const int fontSize = size.x < 100 ? 52 : 28;
    Ref<Text> text = label(app, "label", object.transform(), {0, 0}, size - Vec2(16, 8), fontSize,
                           caption(value));
    return {&object, &made, text};
}

Ref<GameObject> picture(App& app, std::string name, Transform& parent, Vec2 position,
                        Vec2 size = {150, 150}) {
    GameObject& object = widget(app, std::move(name), parent, position, size);
    auto& image = object.addComponent<engine::RawImage>();
    auto& loader = object.addComponent<shell::IMGLoader>();
    loader.icon = image;
    return object;
}

// The root of a popup: the stage's size and scale, over a blocker.
GameObject& popupRoot(App& app, std::string name) {
    GameObject& root = engine::createWidget(app, std::move(name), nullptr);
    auto& rect = *root.getComponent<engine::RectTransform>();
    const float scale = static_cast<float>(app.screenWidth()) / kStageWidth;
    rect.setSize({kStageWidth, static_cast<float>(app.screenHeight()) / scale});
    root.transform().setLocalScale(engine::Vec3(scale, scale, 1));
    blocker(app, root.transform());
    return root;
}

GameObject& coinTemplate(App& app) {
    GameObject& coin = engine::createWidget(app, "coin", nullptr);
    coin.getComponent<engine::RectTransform>()->setSize({40, 40});
    auto& image = coin.addComponent<engine::Image>();
    image.color = Color::fromBytes(255, 215, 0);
    image.raycastTarget = false;
    return coin;
}

template <class G>
GameObject& alertTemplate(App& app) {
    GameObject& root = popupRoot(app, "alert");
    auto& alert = root.addComponent<alertUI<G>>();
    Ref<alertUI<G>> self(alert);
    auto click = [self](const std::string& value) {
        if (self) self->OnBtnClick(value);
    };
    GameObject& box = panel(app, "alertPanel", root.transform(), {0, 0}, {600, 420});
    alert.alertPanel = box;
    alert.alertTitle = label(app, "title", box.transform(), {0, 150}, {540, 60}, 36);
    alert.alertMsg = label(app, "message", box.transform(), {0, 40}, {540, 140});
    // Watching the advert is the reward alert's "yes".
    const struct {
        const char* name;
        const char* value;
        Vec2 position;
    } buttons[] = {{"yes", "yes", {-140, -140}},
                   {"no", "no", {140, -140}},
                   {"okay", "okay", {0, -140}},
                   {"watch", "yes", {-140, -140}},
                   {"nothanks", "nothanks", {140, -140}}};
    for (const auto& entry : buttons) {
        Labelled made =
            button(app, box.transform(), entry.value, entry.position, click, {220, 80}, entry.name);
        alert.Btns.emplace_back(made.object);
        alert.btnTxts.push_back(made.text);
    }
    return root;
}

template <class G>
GameObject& privateTemplate(App& app, const ScreenValues<G>& values) {
    GameObject& root = popupRoot(app, "privatePanel");
    auto& ui = root.addComponent<privateUI<G>>();
    ui.betAmountList = values.privateStakes;
    ui.gameOverList = values.privateOvers;
    Ref<privateUI<G>> self(ui);
    Transform& top = root.transform();

    GameObject& first = panel(app, "firstPanel", top, {0, 0}, {620, 640});
    ui.firstPanel = first;
    ui.privateTitleTxt = label(app, "title", first.transform(), {0, 250}, {560, 60}, 36);
    ui.privateMsgTxt = label(app, "message", first.transform(), {0, 150}, {560, 120});
    auto firstClick = [self](const std::string& v) {
        if (self) self->onFirstPanelBtnClick(v);
    };
    ui.createBtnTxt = button(app, first.transform(), "create", {0, 0}, firstClick).text;
    ui.joinBtnTxt = button(app, first.transform(), "join", {0, -120}, firstClick).text;
    button(app, first.transform(), "close", {250, 270}, firstClick, {70, 70});

    GameObject& second = panel(app, "secondPanel", top, {0, 0}, {620, 760});
    ui.secondPanel = second;
    Transform& create = second.transform();
    auto secondClick = [self](const std::string& v) {
        if (self) self->onSecondPanelBtnClick(v);
    };
    ui.createTitleTxt = label(app, "title", create, {0, 320}, {560, 60}, 36);
    ui.createMsgTxt = label(app, "message", create, {0, 240}, {560, 80});
    ui.entryCoinTxt = label(app, "entryCoin", create, {0, 160}, {560, 50});
    ui.betAmountTxt = label(app, "stake", create, {0, 90}, {200, 60}, 40);
    ui.minusBtn = *button(app, create, "minus", {-200, 90}, secondClick, {80, 80}).button;
    ui.plusBtn = *button(app, create, "plus", {200, 90}, secondClick, {80, 80}).button;
    if (G::profile().usesOvers()) {
        ui.chooseOverTxt = label(app, "chooseOver", create, {0, 10}, {560, 50});
        ui.overTxt = label(app, "overs", create, {0, -60}, {200, 60}, 40);
        ui.overminusBtn = *button(app, create, "ominus", {-200, -60}, secondClick, {80, 80}).button;
        ui.overplusBtn = *button(app, create, "oplus", {200, -60}, secondClick, {80, 80}).button;
    }
    ui.createBtnTxt1 = button(app, create, "create", {0, -220}, secondClick).text;
    button(app, create, "close", {250, 330}, secondClick, {70, 70});

    GameObject& third = panel(app, "thirdPanel", top, {0, 0}, {620, 640});
    ui.thirdPanel = third;
    Transform& join = third.transform();
    auto thirdClick = [self](const std::string& v) {
        if (self) self->onThirdPanelBtnClick(v);
    };
    ui.joinTitleTxt = label(app, "title", join, {0, 250}, {560, 60}, 36);
    ui.joinMsgTxt = label(app, "message", join, {0, 160}, {560, 100});
    GameObject& field = panel(app, "codeField", join, {0, 40}, {360, 80}, Color::white());
    auto& input = field.addComponent<engine::InputField>();
    input.characterLimit = 3;
    input.textComponent = label(app, "text", field.transform(), {0, 0}, {340, 70}, 36).get();
    ui.fieldPlaceHolderTxt = label(app, "placeholder", field.transform(), {0, 0}, {340, 70});
    input.placeholder = ui.fieldPlaceHolderTxt.get();
    ui.joinPrivateField = input;
    ui.joinBtnTxt1 = button(app, join, "join", {0, -120}, thirdClick).text;
    button(app, join, "close", {250, 270}, thirdClick, {70, 70});
    return root;
}

GameObject& globalTemplate(App& app, std::vector<int> overs) {
    GameObject& root = popupRoot(app, "globalPanel");
    auto& ui = root.addComponent<cricket_globalUI>();
    Ref<cricket_globalUI> self(ui);
    auto click = [self](const std::string& v) {
        if (self) self->onUIClick(v);
    };
    GameObject& box = panel(app, "panel", root.transform(), {0, 0}, {620, 620});
    Transform& at = box.transform();
    ui._Panel = box;
    ui.gameOverList = std::move(overs);
    ui.titleTxt = label(app, "title", at, {0, 240}, {560, 60}, 36);
    ui.msgTxt = label(app, "message", at, {0, 150}, {560, 100});
    ui.chooseOverTxt = label(app, "chooseOver", at, {0, 60}, {560, 50});
    ui.overTxt = label(app, "overs", at, {0, -20}, {200, 60}, 40);
    ui.overminusBtn = *button(app, at, "ominus", {-200, -20}, click, {80, 80}).button;
    ui.overplusBtn = *button(app, at, "oplus", {200, -20}, click, {80, 80}).button;
    ui.playBtnTxt = button(app, at, "play", {0, -180}, click).text;
    button(app, at, "close", {250, 260}, click, {70, 70});
    return root;
}

template <class G>
GameObject& resultTemplate(App& app) {
    GameObject& root = popupRoot(app, "result");
    auto& ui = root.addComponent<winUI<G>>();
    Ref<winUI<G>> self(ui);
    auto click = [self](const std::string& v) {
        if (self) self->onWinBtnClick(v);
    };
    Transform& at = root.transform();
    root.transform().setLocalPosition({0, -1400, 0});  // slides in when it starts
    // The match screen's score rows stay in sight above the sheet (y above kResultTop); the
    // sheet hides the rest of the match screen, whose score card would show through.
    const float sheetBottom = -kStageWidth;  // below the tallest phone's stage
    panel(app, "sheet", at, {0, (kResultTop + sheetBottom) / 2},
          {kStageWidth, kResultTop - sheetBottom}, kSheet);
    ui.coinPrefab = templatePath<G>("coin");
    GameObject& coins = panel(app, "coinPanel", at, {220, 410}, {220, 70});
    ui.userCoins = label(app, "coins", coins.transform(), {0, 0}, {200, 60});
    ui.coinRef = widget(app, "coinRef", at, {220, 410}, {10, 10});
    ui.winningTxt = label(app, "winning", at, {0, 320}, {600, 80}, 44);
    ui.yourScoreLbl = label(app, "yourScore", at, {0, 240}, {400, 50});
    for (std::size_t group = 0; group < 3; ++group) {
        const int width = static_cast<int>(group) + 2;
        GameObject& digits =
            widget(app, "digits" + std::to_string(width), at, {0, 160}, {400, 100});
        scoreDigit entry{digits, {}};
        for (int i = 0; i < width; ++i) {
            const float x = (static_cast<float>(i) - (width - 1) / 2.f) * 70;
            entry._scoreList.push_back(
                label(app, "digit" + std::to_string(i), digits.transform(), {x, 0}, {60, 90}, 80));
        }
        ui._scores.push_back(std::move(entry));
    }
    if (isQuiz<G>) {
        ui.scoreTxt = {label(app, "tens", at, {-35, 160}, {60, 90}, 80),
                       label(app, "units", at, {35, 160}, {60, 90}, 80)};
    }
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? -170.f : 170.f;
        const std::string tag = side == 0 ? "local" : "opponent";
        ui.pulseEffects.emplace_back(&widget(app, tag + "Pulse", at, {x, -20}, {190, 190}));
        ui.playerImgs.push_back(picture(app, tag + "Picture", at, {x, -20}));
        ui.leftObjs.emplace_back(&widget(app, tag + "Left", at, {x, -20}, {150, 40}));
        ui.playerNames.push_back(label(app, tag + "Name", at, {x, -140}, {250, 50}));
        ui.playerScores.push_back(label(app, tag + "Score", at, {x, -195}, {250, 50}));
    }
    for (const auto& marker : ui.pulseEffects) marker->setActive(false);
    for (const auto& marker : ui.leftObjs) marker->setActive(false);
    button(app, at, "share", {0, -300}, click);
    ui.playAgainBtnLbl = button(app, at, "rematch", {-140, -420}, click).text;
    ui.goBackBtnLbl = button(app, at, "back", {140, -420}, click).text;
    ui.backBtn = widget(app, "backArrow", at, {-300, 410}, {70, 70});
    return root;
}

template <class G>
GameObject& challengeResultTemplate(App& app) {
    GameObject& root = popupRoot(app, "challengeResult");
    auto& ui = root.addComponent<challengeWinUI<G>>();
    Ref<challengeWinUI<G>> self(ui);
    auto click = [self](const std::string& v) {
        if (self) self->onUIBtnClick(v);
    };
    Transform& at = root.transform();
    root.transform().setLocalPosition({0, -1400, 0});
    ui.resultTxt = label(app, "result", at, {0, 300}, {600, 90}, 48);
    ui.btnTxts.push_back(button(app, at, "playagain", {0, 60}, click).text);
    Labelled next = button(app, at, "nextlevel", {0, -60}, click);
    ui.nextBtn = *next.button;
    ui.btnTxts.push_back(next.text);
    ui.nextDisableObj = panel(app, "nextDisabled", next.object->transform(), {0, 0}, {220, 80},
                              Color::fromBytes(60, 60, 60, 180));
    ui.btnTxts.push_back(button(app, at, "back", {0, -180}, click).text);
    ui.backBtn = widget(app, "backArrow", at, {-300, 560}, {70, 70});
    return root;
}

template <class G>
GameObject& networkPlayerTemplate(App& app) {
    GameObject& player = app.createObject(std::string(G::profile().playerTemplate));
    player.addComponent<NetworkView>();
    player.addComponent<playerRPCHandler<G>>();
    return player;
}

GameObject* findBelow(GameObject& root, std::string_view name) {
    if (Transform* byPath = root.transform().find(name)) return &byPath->gameObject();
    for (Transform* child : root.transform().children()) {
        if (child->gameObject().name() == name) return &child->gameObject();
        if (GameObject* found = findBelow(child->gameObject(), name)) return found;
    }
    return nullptr;
}

}  // namespace

template <class G>
void registerTemplates(App& app, ScreenValues<G> values) {
    const std::string gsPath = templatePath<G>("GS");
    if (app.hasTemplate(gsPath)) return;
    app.registerTemplate(gsPath, [configure = values.settings](App& a) -> GameObject& {
        GameObject& object = a.createObject("GS");
        GS<G>& settings = object.addComponent<GS<G>>();
        settings.privatePrefab = templatePath<G>("privateUI");
        settings.alertPrefab = templatePath<G>("alertUI");
        if (G::profile().publicOverChooser) settings.globalplayPrefab = kGlobalPanelTemplate;
        if (configure) configure(settings);
        return object;
    });
    app.registerTemplate(templatePath<G>("alertUI"), alertTemplate<G>);
    app.registerTemplate(templatePath<G>("privateUI"),
                         [values](App& a) -> GameObject& { return privateTemplate<G>(a, values); });
    app.registerTemplate(templatePath<G>("winUI"), resultTemplate<G>);
    app.registerTemplate(templatePath<G>("coin"), coinTemplate);
    app.registerTemplate(G::profile().playerTemplatePath(), networkPlayerTemplate<G>);
    if constexpr (hasChallengeLevels<G>) {
        app.registerTemplate(templatePath<G>("challengeWinUI"), challengeResultTemplate<G>);
    }
    if (G::profile().publicOverChooser && !app.hasTemplate(kGlobalPanelTemplate)) {
        app.registerTemplate(kGlobalPanelTemplate,
                             [overs = values.publicOvers](App& a) -> GameObject& {
                                 return globalTemplate(a, overs);
                             });
    }
}

GameObject& buildStage(App& app) {
    GameObject& canvas = engine::createCanvas(app, "Canvas", 0);
    GameObject& stage = engine::createWidget(app, "Stage", &canvas.transform());
    auto& rect = *stage.getComponent<engine::RectTransform>();
    const float scale = static_cast<float>(app.screenWidth()) / kStageWidth;
    rect.setSize({kStageWidth, static_cast<float>(app.screenHeight()) / scale});
    stage.transform().setLocalScale(engine::Vec3(scale, scale, 1));
    return stage;
}

template <class G>
preloader<G>& buildPreloader(App& app) {
    GameObject& canvas = engine::createCanvas(app, "OverlayCanvas", 100);
    GameObject& stage = popupRoot(app, "OverlayStage");
    stage.transform().setParent(&canvas.transform(), false);
    // The stage itself must not block: only the overlay, while shown.
    stage.transform().find("blocker")->gameObject().setActive(false);
    GameObject& overlay = engine::createWidget(app, "preloader", &stage.transform());
    overlay.getComponent<engine::RectTransform>()->stretch();
    overlay.addComponent<engine::Image>().color = Color::fromBytes(0, 0, 0, 200);
    auto& loader = overlay.addComponent<preloader<G>>();
    loader.loadTxt = label(app, "text", overlay.transform(), {0, 0}, {600, 120}, 36);
    return loader;
}

template <class G>
waitingUI<G>& buildWaitingScreen(App& app, Transform& stage) {
    GameObject& screen = panel(app, "waitingScreen", stage, {-kStageWidth, 0}, {kStageWidth, 1244},
                               Color::fromBytes(16, 20, 40));
    auto& ui = screen.addComponent<waitingUI<G>>();
    Ref<waitingUI<G>> self(ui);
    Transform& at = screen.transform();
    ui.coinPrefab = templatePath<G>("coin");
    ui.localPlayerImg = picture(app, "localPicture", at, {-170, 150});
    ui.oppPlayerImg = picture(app, "opponentPicture", at, {170, 150});
    ui.localPlayerName = label(app, "localName", at, {-170, 30}, {250, 50});
    ui.oppPlayerName = label(app, "opponentName", at, {170, 30}, {250, 50});
    ui._vsCenterRef = widget(app, "versus", at, {0, 150}, {10, 10});
    GameObject& share = panel(app, "sharePanel", at, {0, -200}, {500, 260});
    ui.sharePanel = share;
    ui.privateRoomMsgTxt = label(app, "message", share.transform(), {0, 80}, {460, 60});
    ui.privateRoomCodeTxt = label(app, "code", share.transform(), {0, 10}, {460, 60}, 40);
    button(app, share.transform(), "share", {0, -80}, [self](const std::string&) {
        if (self) self->SharePrivateCode();
    });
    share.setActive(false);
    GameObject& searching = widget(app, "searching", at, {0, -200}, {300, 300});
    auto& animator = searching.addComponent<engine::Animator>();
    for (const char* clip : {"clip1", "clip2"}) {
        animator.addClip({clip, 1.0, true, {}, {}});
        animator.addTransition(clip, clip);
    }
    searching.setActive(false);
    ui.newSearchingObj = searching;
    if (G::profile().searchingTexts) {
        ui._newSearchLbl1 =
            label(app, "searchingTitle", searching.transform(), {0, 100}, {460, 50});
        ui._newSearchLbl2 =
            label(app, "searchingBottom", searching.transform(), {0, -100}, {460, 50});
    }
    ui._backBtn = widget(app, "backArrow", at, {-300, 560}, {70, 70});
    return ui;
}

template <class G>
std::vector<Ref<qPlayer<G>>> buildScoreRows(App& app, Transform& stage) {
    std::vector<Ref<qPlayer<G>>> rows;
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? -175.f : 175.f;
        GameObject& row = panel(app, side == 0 ? "localRow" : "opponentRow", stage, {x, kScoreRowY},
                                {330, kScoreRowHeight});
        auto& player = row.addComponent<qPlayer<G>>();
        Transform& at = row.transform();
        player.playerImg = picture(app, "picture", at, {-120, 20}, {70, 70});
        player.playerName = label(app, "name", at, {40, 40}, {220, 40});
        player.playerScore = label(app, "score", at, {40, -5}, {220, 40});
        if constexpr (!isQuiz<G>) {
            for (int ball = 0; ball < 6; ++ball) {
                player._6ballScore.push_back(label(app, "ball" + std::to_string(ball), at,
                                                   {-125.f + 50.f * ball, -50}, {44, 36}, 24));
            }
        }
        rows.emplace_back(&player);
    }
    return rows;
}

bool press(App& app, GameObject& root, std::string_view name) {
    GameObject* target = findBelow(root, name);
    if (!target || !target->activeInHierarchy()) return false;
    auto* rect = target->getComponent<engine::RectTransform>();
    if (!rect) return false;
    const Vec2 centre = rect->screenRect().center();
    engine::Input& input = engine::input(app);
    input.mouseDown(centre);
    input.mouseUp(centre);
    return true;
}

#define MATCH_SCREENS(Tag)                                              \
    template void registerTemplates<Tag>(App&, ScreenValues<Tag>);      \
    template preloader<Tag>& buildPreloader<Tag>(App&);                 \
    template waitingUI<Tag>& buildWaitingScreen<Tag>(App&, Transform&); \
    template std::vector<Ref<qPlayer<Tag>>> buildScoreRows<Tag>(App&, Transform&);
MATCH_SCREENS(Cricket)
MATCH_SCREENS(Pogwick)
MATCH_SCREENS(Superover)
MATCH_SCREENS(Quiz)

}  // namespace match::screens
