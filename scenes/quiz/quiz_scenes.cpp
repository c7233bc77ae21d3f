/*
 * Builds the quiz screen in code and registers it as two scenes, one for the match and one for
 * practice. registerQuizScenes hands the builders to the app; when one runs, buildScreen creates
 * the controller and the part builders fill its references to texts, bar, buttons and markers.
 * Taps travel back through button callbacks that call the controller. Positions come from
 * QuizLayout, so the practice hint and the answers it points at are placed from the same numbers.
 * The practice scene is the same screen with a waiting screen and the hint added.
 */
#include "scenes/quiz/quiz_scenes.h"

#include <string>

#include "engine/media/media.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "games/quiz/quiz.h"
#include "match/screens/screens.h"
#include "shell/kit/kit.h"
#include "shell/pictures/pictures.h"

namespace scenes {
namespace {

namespace kit = shell::kit;
using engine::App;
using engine::Color;
using engine::GameObject;
using engine::Ref;
using engine::Transform;
using engine::Vec2;
using match::Quiz;
using quiz::quiz_gameUIController;

// registerQuizScenes registers the indicators under these names and buildScreen hands the same
// names to the controller, so the two places must keep agreeing.
constexpr const char* kRightIndicator = "quiz_rightIndicator";
constexpr const char* kWrongIndicator = "quiz_wrongIndicator";
constexpr const char* kLetters[4] = {"A", "B", "C", "D"};

const Color kAnswerFace = Color::fromBytes(236, 240, 255);
const Color kAnswerInk = Color::fromBytes(28, 30, 58);
const Color kChosenFace = Color::fromBytes(44, 126, 236);
const Color kTimerFill = Color::fromBytes(255, 196, 48);
const Color kRight = Color::fromBytes(40, 178, 74);
const Color kWrong = Color::fromBytes(222, 64, 64);

// The screen from top to bottom, in stage units (700 wide, centre at 0). The score rows keep
// the framework's band (y 540, 140 high): the result screen's sheet starts just below it.
struct QuizLayout {
    // Heights are centres with y pointing up, and the bands must not overlap: the status pills
    // cover 358 to 458, the timer track (26 plus 12 of rim) 319 to 357 and the card 38 to 318. A
    // change to one size usually means moving its neighbours.
    float rowY = 540;
    Vec2 rowSize{330, 140};
    float statusY = 408;  // question number and time left
    Vec2 statusSize{310, 100};
    float timerBarY = 338;
    Vec2 timerBarSize{620, 26};
    float cardY = 178;
    Vec2 cardSize{640, 280};
    float firstAnswerY = -66;
    // Centre to centre: with answers 118 high this leaves gaps of 22. The fourth answer is centred
    // at -66 - 3 * 140 = -486 and ends at -545.
    float answerStep = 140;
    Vec2 answerSize{620, 118};
    Vec2 indicatorSize{180, 180};
    // The indicator's whole life, including its pop-in of 0.3 seconds, so at 0.9 it rests at full
    // size for about 0.6.
    double indicatorSeconds = 0.9;
};

// --- pictures drawn in code

engine::Sprite badgeSprite(bool right) {
    // Circles are painted back to front: a shadow 3 pixels lower, a white disc, then the coloured
    // one, which leaves a white rim of 58 - 52 = 6 pixels.
    kit::Painter face(128, 128);
    const Vec2 c{64, 64};
    const Color colour = right ? kRight : kWrong;
    face.circle(c + Vec2(0, 3), 60, Color::fromBytes(0, 0, 0, 90));
    face.circle(c, 58, Color::white());
    face.circle(c, 52, colour, {colour.r * 0.8f, colour.g * 0.8f, colour.b * 0.8f, 1});
    if (right) {
        // The tick's two strokes share the point (56, 84), its lowest, since y points down in the
        // painter.
        face.line({38, 66}, {56, 84}, 13, Color::white())
            .line({56, 84}, {92, 44}, 13, Color::white());
    } else {
        face.line({42, 42}, {86, 86}, 13, Color::white())
            .line({86, 42}, {42, 86}, 13, Color::white());
    }
    return face.sprite(right ? "quiz.right" : "quiz.wrong");
}

// An answer's face over the light one (sliced: the corners keep their size): blue with a gold
// rim for the chosen answer, green with a white rim for the right one once it is settled.
engine::Sprite answerFace(const char* name, Color rim, Color top, Color bottom) {
    // The rim is what stays visible of the outer shape around a face inset by 5 pixels. The outer
    // corner radius of 22 must stay within the 24 pixel slice borders set in answerMarker, or the
    // corners would stretch with the button.
    kit::Painter face(64, 64);
    face.rect({0, 0}, {64, 64}, 22, rim);
    face.rect({5, 5}, {59, 59}, 18, top, bottom);
    return face.sprite(name);
}

// A fingertip with a ripple: where the hint taps.
engine::Sprite tapSprite() {
    kit::Painter face(128, 128);
    face.ring({64, 64}, 54, 6, Color::fromBytes(255, 255, 255, 150));
    face.ring({64, 64}, 36, 5, Color::fromBytes(255, 255, 255, 210));
    face.circle({64, 64}, 20, Color::fromBytes(255, 220, 180), Color::fromBytes(236, 180, 140));
    return face.sprite("quiz.tap");
}

// Shared by the decorations laid over buttons, the card and the hint. Raycasts are turned off so
// that a picture on top of an answer does not take the tap meant for the button.
engine::Image& picture(GameObject& object, const engine::Sprite& sprite) {
    auto& image = object.addComponent<engine::Image>();
    image.sprite = sprite;
    image.raycastTarget = false;
    return image;
}

// Makes a hidden overlay that covers an answer except for a strip along its bottom edge. For an
// answer 118 high the marker is 112 high and sits 3 up, so the tops meet at +59 while the marker
// ends at -53 and the button at -59.
GameObject& answerMarker(App& app, const char* name, Transform& at, Vec2 size,
                         const engine::Sprite& sprite) {
    GameObject& marker = kit::widget(app, name, at, {0, 3}, size - Vec2(0, 6));
    engine::Image& face = picture(marker, sprite);
    face.borderLeft = face.borderRight = face.borderTop = face.borderBottom = 24;
    marker.setActive(false);
    return marker;
}

// --- the screen's parts

// One score panel: the picture, "You" or the opponent's name, and the score in rich text.
Ref<match::quiz_qPlayer> scorePanel(App& app, Transform& stage, int side, const QuizLayout& l) {
    // Panels 330 wide centred at 175 either side leave a gap of 20 in the middle and 10 to each
    // edge of the 700 wide stage.
    const float x = side == 0 ? -175.f : 175.f;
    GameObject& row = kit::panel(app, side == 0 ? "localRow" : "opponentRow", stage, {x, l.rowY},
                                 l.rowSize, kit::Surface::Card);
    auto& player = row.addComponent<match::quiz_qPlayer>();
    Transform& at = row.transform();
    GameObject& frame = kit::widget(app, "pictureFrame", at, {-102, 0}, {104, 104});
    kit::panel(app, "rim", frame.transform(), {0, 0}, {104, 104}, kit::Surface::Inset);
    GameObject& image = kit::widget(app, "picture", frame.transform(), {0, 0}, {92, 92});
    auto& raw = image.addComponent<engine::RawImage>();
    raw.raycastTarget = false;
    // The loader is tied to the RawImage beside it, while the player gets the object that carries
    // both.
    image.addComponent<shell::IMGLoader>().icon = raw;
    player.playerImg = image;
    engine::Text& name = kit::label(app, "name", at, {58, 30}, {190, 44}, kit::TextStyle::Body);
    name.fontStyle = engine::FontStyle::Bold;
    player.playerName = name;
    // Rich text sizes are absolute: the score is drawn at twice its size, so that the number
    // ("<size=20>") comes out large beside its caption.
    engine::Text& score = kit::label(app, "score", at, {58, -26}, {95, 28}, kit::TextStyle::Body);
    // Best fit would choose its own size and undo the fixed 14. With the scale of 2 below, plain
    // text is drawn at 28, a "<size=20>" run at 40, and the 95 by 28 box covers 190 by 56 on the
    // stage.
    score.resizeTextForBestFit = false;
    score.fontSize = 14;
    score.color = kit::palette::kGold;
    score.transform().setLocalScale(engine::Vec3(2, 2, 1));
    player.playerScore = score;
    return Ref<match::quiz_qPlayer>(player);
}

void buildStatus(App& app, Transform& stage, quiz_gameUIController& game, const QuizLayout& l) {
    // Each entry points at two of the controller's own references, so the loop fills the
    // controller directly while it builds the boxes. The pointers are used only inside this
    // function.
    struct Pill {
        const char* name;
        float x;
        Ref<engine::Text>* caption;
        Ref<engine::Text>* value;
    };
    const Pill pills[] = {
        {"questionNumber", -180, &game.questionNumberLbl, &game.questionNumberTxt},
        {"timeLeft", 180, &game.questionTimerLbl, &game.questionTimerTxt}};
    for (const Pill& pill : pills) {
        // The caption above its value, so that a long caption (Hindi) keeps the whole width.
        GameObject& box = kit::panel(app, pill.name, stage, {pill.x, l.statusY}, l.statusSize,
                                     kit::Surface::Inset);
        const float inner = l.statusSize.x - 30;
        *pill.caption = kit::label(app, "caption", box.transform(), {0, 24}, {inner, 36},
                                   kit::TextStyle::Caption);
        (*pill.caption)->fontSize = (*pill.caption)->resizeTextMaxSize = 28;
        *pill.value =
            kit::label(app, "value", box.transform(), {0, -18}, {inner, 50}, kit::TextStyle::Value);
        (*pill.value)->fontSize = (*pill.value)->resizeTextMaxSize = 40;
    }
    // The track is 12 larger than the fill in both directions, which shows as a rim of 6 all
    // round.
    GameObject& track = kit::panel(app, "timerBar", stage, {0, l.timerBarY},
                                   l.timerBarSize + Vec2(12, 12), kit::Surface::Inset);
    GameObject& fill = kit::widget(app, "elapsed", track.transform(), {0, 0}, l.timerBarSize);
    auto& image = fill.addComponent<engine::Image>();
    image.color = kTimerFill;
    image.raycastTarget = false;
    image.fillMethod = engine::FillMethod::Horizontal;
    // The bar starts empty; the controller gets this image as QuestionProgress and needs only to
    // change the amount.
    image.fillAmount = 0;
    game.QuestionProgress = image;
}

void buildCard(App& app, Transform& stage, quiz_gameUIController& game, const QuizLayout& l) {
    GameObject& card =
        kit::panel(app, "questionCard", stage, {0, l.cardY}, l.cardSize, kit::Surface::Modal);
    engine::Text& question = kit::label(app, "questionText", card.transform(), {0, 0},
                                        l.cardSize - Vec2(56, 56), kit::TextStyle::Title);
    // The normal size and the best-fit maximum are set together so that they agree; a long
    // question may shrink down to 22, no further.
    question.fontSize = question.resizeTextMaxSize = 38;
    question.resizeTextMinSize = 22;
    // Hidden until there is a question to show. The controller's reference is set all the same, so
    // it can reach the text while the object is inactive.
    question.gameObject().setActive(false);
    game.QuestionText = question;
    game.indicatorParent = card.transform();
}

// Builds one answer and returns the references the controller needs to fill, mark and enable it.
// Slot 0 lies at y -66, slot 1 at -206, and so on downwards.
quiz::QAnswer answerSlot(App& app, Transform& stage, quiz_gameUIController& game, int slot,
                         const QuizLayout& l) {
    const float y = l.firstAnswerY - l.answerStep * static_cast<float>(slot);
    const kit::ButtonParts parts = kit::button(app, std::string("answer") + kLetters[slot], stage,
                                               {0, y}, l.answerSize, kit::Tone::Choice);
    parts.object->getComponent<engine::Image>()->color = kAnswerFace;
    parts.button->interactable = false;  // until the first question's RequestAnswer is back
    // The callback tests this reference before it calls, so a tap that arrives when the controller
    // is gone does nothing.
    const Ref<quiz_gameUIController> self(game);
    parts.button->onClick = [self, slot] {
        if (self) self->OnAnswerClick(slot);
    };
    Transform& at = parts.object->transform();
    // Both faces are painted on the first call and then shared by the four slots and by later
    // loads of the scene.
    static const engine::Sprite chosenFace =
        answerFace("quiz.chosen", kit::palette::kGold, Color::fromBytes(70, 150, 255), kChosenFace);
    static const engine::Sprite rightFace =
        answerFace("quiz.rightAnswer", Color::white(), Color::fromBytes(76, 204, 110), kRight);
    // Under the letter and the text; the right answer's face over the chosen one.
    GameObject& chosen = answerMarker(app, "chosen", at, l.answerSize, chosenFace);
    GameObject& right = answerMarker(app, "rightAnswer", at, l.answerSize, rightFace);
    // The centre is -310 + 54 = -256, so the badge spans -290 to -222. It is raised by 3 like the
    // markers, to stay centred on the button's face.
    GameObject& badge = kit::widget(app, "letter", at, {-l.answerSize.x / 2 + 54, 3}, {68, 68});
    picture(badge,
            kit::Painter(64, 64)
                .circle({32, 32}, 31, Color::fromBytes(60, 74, 150), Color::fromBytes(30, 38, 94))
                .sprite("quiz.letter"));
    kit::label(app, "text", badge.transform(), {0, 0}, {56, 56}, kit::TextStyle::Button,
               kLetters[slot]);
    engine::Text& text = *parts.caption;
    // Both lookups on the caption are dereferenced unchecked: this relies on kit::button giving
    // its caption an Outline and a RectTransform.
    text.gameObject().getComponent<engine::Outline>()->setEnabled(false);
    text.fontStyle = engine::FontStyle::Bold;
    text.fontSize = text.resizeTextMaxSize = 34;
    text.resizeTextMinSize = 20;
    text.color = kAnswerInk;
    auto& rect = *text.gameObject().getComponent<engine::RectTransform>();
    rect.setSize({l.answerSize.x - 170, l.answerSize.y - 24});
    // The caption was created with the button, before the markers, so they would be drawn over it.
    // This has to come after the markers are added.
    text.transform().setAsLastSibling();
    quiz::QAnswer answer;
    answer.answerBtn = *parts.button;
    answer.selectedAnswerObj = chosen;
    answer.rightAnswerObj = right;
    answer.answerDesc = text;
    return answer;
}

// The tick or the cross over the question card: it pops up, holds and removes itself.
GameObject& indicatorTemplate(App& app, bool right, const QuizLayout& l) {
    // Created without a parent, because the template does not know where it will be shown; the
    // controller holds the card as indicatorParent.
    GameObject& root =
        engine::createWidget(app, right ? "rightIndicator" : "wrongIndicator", nullptr);
    root.getComponent<engine::RectTransform>()->setSize(l.indicatorSize);
    picture(root, badgeSprite(right));
    auto& animate = root.addComponent<quiz::quiz_answerAnimate>();
    auto& animator = root.addComponent<engine::Animator>();
    const Ref<quiz::quiz_answerAnimate> self(animate);
    // The clip moves nothing itself: it serves as a timer whose one event, at its very end,
    // removes the indicator.
    animator.addClip({"show",
                      l.indicatorSeconds,
                      false,
                      {{l.indicatorSeconds,
                        [self] {
                            if (self) self->Destroy();
                        }}},
                      ""});
    // The start scale must be set before the tween, which grows from it to full size; OutBack
    // overshoots a little before it settles.
    root.transform().setLocalScale(engine::Vec3(0.3f));
    engine::tweens(app).scale(root, engine::Vec3(1), 0.3).setEase(engine::Ease::OutBack);
    return root;
}

// The practice hint over the answers: a fingertip taps its way down them while the game stands
// still, so its animation and its tween run on real time.
GameObject& buildHint(App& app, Transform& stage, const QuizLayout& l, double seconds) {
    GameObject& hint = kit::widget(app, "hint", stage, {0, 0}, {700, 1400});
    hint.addComponent<engine::Image>().color = kit::palette::kBackdrop;
    auto& guide = hint.addComponent<quiz::quiz_animatorInterface>();
    // The first and last answers' centres, -66 and -486. The frame is therefore centred at -276
    // and is 420 + 118 + 20 = 558 high, enough to enclose all four answers with 10 to spare above
    // and below.
    const float top = l.firstAnswerY, bottom = l.firstAnswerY - 3 * l.answerStep;
    GameObject& frame = kit::widget(app, "answersFrame", hint.transform(), {0, (top + bottom) / 2},
                                    {l.answerSize.x + 28, top - bottom + l.answerSize.y + 20});
    kit::panel(app, "rim", frame.transform(), {0, 0},
               {l.answerSize.x + 28, top - bottom + l.answerSize.y + 20}, kit::Surface::Inset)
        .getComponent<engine::Image>()
        ->color = Color::fromBytes(255, 255, 255, 60);
    GameObject& tap = kit::widget(app, "tap", hint.transform(), {200, top}, {130, 130});
    picture(tap, tapSprite());
    // Half the hint's time goes down and half back up: with 2.6 seconds the fingertip reaches the
    // last answer after 1.3 and is at the top again when the hint ends.
    engine::tweens(app)
        .moveLocal(tap, {200, bottom, 0}, seconds / 2)
        .setEase(engine::Ease::InOutSine)
        .setLoopPingPong()
        .setIgnoreTimeScale();
    auto& animator = hint.addComponent<engine::Animator>();
    animator.updateMode = engine::Animator::UpdateMode::UnscaledTime;
    const Ref<quiz::quiz_animatorInterface> self(guide);
    // The start event sits at time 0 and the finish event at the clip's length, so the guide is
    // told of both ends of one run.
    animator.addClip({"hint",
                      seconds,
                      false,
                      {{0.0,
                        [self] {
                            if (self) self->OnAnimationStart();
                        }},
                       {seconds,
                        [self] {
                            if (self) self->OnAnimationFinished();
                        }}},
                      ""});
    hint.setActive(false);
    return hint;
}

// Builds everything the two scenes have in common and returns the controller with its references
// set.
quiz_gameUIController& buildScreen(App& app, const QuizLayout& l) {
    GameObject& stage = match::screens::buildStage(app);
    Transform& at = stage.transform();
    kit::screenGradient(stage);

    // The controller comes before the parts because buildStatus, buildCard and answerSlot write
    // into it.
    auto& game = app.createObject("gameUIController").addComponent<quiz_gameUIController>();
    const Ref<quiz_gameUIController> self(game);
    game.winPrefab = match::screens::templatePath<Quiz>("winUI");
    game.answerIndicator = {kRightIndicator, kWrongIndicator};
    game._gamePlayers = {scorePanel(app, at, 0, l), scorePanel(app, at, 1, l)};
    buildStatus(app, at, game, l);
    buildCard(app, at, game, l);
    // Slots are appended in order, so an entry's index in QuestionAnswers is the number its button
    // passes to OnAnswerClick.
    for (int slot = 0; slot < 4; ++slot) {
        game.QuestionAnswers.push_back(answerSlot(app, at, game, slot, l));
    }
    // The same ink that answerSlot gives the captions, so an answer put back to normal looks as it
    // did at first; white is for the blue chosen face.
    game.normalQuestionColor = kAnswerInk;
    game.chosenQuestionColor = Color::white();

    // Hidden when the screen opens; the back key leaves instead.
    const kit::ButtonParts back =
        kit::button(app, "back", at, {-300, 580}, {70, 70}, kit::Tone::Neutral, "\u2039");
    back.button->onClick = [self] {
        if (self) self->ExitGame();
    };
    game.backBtn = *back.object;
    return game;
}

void buildGame(App& app) {
    buildScreen(app, QuizLayout{});
    match::screens::buildPreloader<Quiz>(app);
}

// Adds the practice parts to the finished screen. The stage is looked up by name, so buildScreen
// must run first and its root must be called "Stage". The waiting screen is built before the hint,
// and the tutorial component receives both.
void buildTutorial(App& app, const QuizSceneValues& values) {
    const QuizLayout layout;
    buildScreen(app, layout);
    Transform& stage = app.find("Stage")->transform();
    auto& waiting = match::screens::buildWaitingScreen<Quiz>(app, stage);
    auto& tutorial = app.createObject("tutorial").addComponent<match::quiz_tutorialUI>();
    tutorial._waitingUI = waiting;
    tutorial.animatePanel = buildHint(app, stage, layout, values.hintSeconds);
    match::screens::buildPreloader<Quiz>(app);
}

// Keeps one question controller alive from the first quiz scene on.
struct QuestionSupplyKeeper {
    // Acts on the quiz's menu, match and practice scenes and ignores the rest. ensure() is called
    // on each of these loads, whichever scene comes first.
    explicit QuestionSupplyKeeper(App& app)
        : loaded(app.sceneLoaded().subscribe([&app](const std::string& scene) {
              const match::GameProfile& game = Quiz::profile();
              if (scene == game.menuScene || scene == game.matchScene ||
                  scene == game.thirdModeScene) {
                  quiz::quiz_questionController::ensure(app);
              }
          })) {}
    // Held as a member so that the subscription lasts as long as the keeper, which the app holds
    // as an extension.
    engine::Subscription loaded;
};

}  // namespace

void registerQuizScenes(App& app, const QuizSceneValues& values) {
    // Set up before the scenes are registered, so that it is already listening when the first of
    // them loads.
    app.extension<QuestionSupplyKeeper>();
    // Guards against registering the templates again on a repeated call. One name is enough to
    // test, since both are registered together.
    if (!app.hasTemplate(kRightIndicator)) {
        for (const bool right : {true, false}) {
            app.registerTemplate(right ? kRightIndicator : kWrongIndicator,
                                 [right](App& a) -> GameObject& {
                                     return indicatorTemplate(a, right, QuizLayout{});
                                 });
        }
    }
    app.registerScene(std::string(Quiz::profile().matchScene), buildGame);
    // The values are captured by copy: the scene is built long after this call, when a defaulted
    // argument no longer exists.
    app.registerScene(std::string(Quiz::profile().thirdModeScene),
                      [values](App& a) { buildTutorial(a, values); });
}

}  // namespace scenes
