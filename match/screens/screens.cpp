/*
 * Builds the widget trees for the match's popups, result sheets, waiting screen, loading overlay
 * and score rows, and hands each part to the game component that drives it. registerTemplates
 * stores factories under per-game paths and GS carries some of those paths, so these trees are
 * made when a template is instantiated, while the build functions make theirs at once. A button
 * sends a string to its screen's handler, which tests a Ref to the screen before calling it. Small
 * components poll each frame to keep texts, colours and motion current. The launcher and the
 * settings are reached through static Inst pointers, so helpers that read them allow for null.
 */
#include "match/screens/screens.h"

#include <cmath>
#include <numbers>

#include "engine/input/input.h"
#include "engine/media/media.h"
#include "shell/kit/kit.h"
#include "shell/launch/launch.h"
#include "shell/pictures/pictures.h"

namespace match::screens {
namespace {

using engine::App;
using engine::Color;
using engine::Transform;
using engine::Vec2;
namespace kit = shell::kit;
using kit::Surface;
using kit::TextStyle;
using kit::Tone;

// The match screen's score rows, and the top of the result screen's sheet just below them.
constexpr float kScoreRowY = 540;
constexpr float kScoreRowHeight = 140;
// Works out to 540 - 70 - 8 = 462: the rows reach from 610 down to 470, and 8 units of gap keep
// the sheet off them. Changing the row position or height moves the result sheet with it.
constexpr float kResultTop = kScoreRowY - kScoreRowHeight / 2 - 8;
const Vec2 kCloseSize{72, 72};
const Vec2 kWideButton{340, 100};
const Vec2 kStepper{84, 84};

// Keeps a label showing what `read` gives, in the current language's font; empty keeps the
// label as it is. Read every frame, so a stake chosen on another screen shows at once.
class LiveLabel : public engine::Component {
public:
    std::function<std::string()> read;
    Ref<Text> text;

protected:
    void start() override { refresh(); }
    void update() override { refresh(); }

private:
    void refresh() {
        // Both members are filled in after addComponent has returned, so a refresh that comes
        // before that must do nothing.
        if (!read || !text) return;
        std::string value = read();
        // An unchanged value stops here, so the text is laid out and given its font on a change
        // and not on every frame.
        if (value.empty() || value == shown_) return;
        shown_ = value;
        // With a launcher the text goes through localizeText; without one the string is written
        // straight to the label, so the screen still works on its own.
        if (shell::game_utility* launcher = shell::game_utility::Inst) {
            launcher->localizeText(*text, value, false);
        } else {
            text->text = value;
        }
    }
    // The last value written by this component, not what the label holds now. If other code
    // changes the label, the change stays until read gives a different value.
    std::string shown_;
};

// Attaches the polling component to the label's own object. The function is kept for as long as
// the component lives and runs every frame, so it must be cheap and must not capture locals by
// reference.
void keepShowing(Text& text, std::function<std::string()> read) {
    auto& live = text.gameObject().addComponent<LiveLabel>();
    live.read = std::move(read);
    live.text = text;
}

// Makes an ordinary kit label and binds it in one step. For a label that already exists, such as
// the one inside a value well, keepShowing is used directly.
Text& liveLabel(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size,
                TextStyle style, std::function<std::string()> read) {
    Text& made = kit::label(app, std::move(name), parent, position, size, style);
    keepShowing(made, std::move(read));
    return made;
}

// The key is a pointer to a string member of LocalizationData, so one function serves any text in
// it. Without a launcher it gives an empty string, which LiveLabel takes as "leave the label
// alone".
std::string localText(std::string shell::LocalizationData::*key) {
    shell::game_utility* launcher = shell::game_utility::Inst;
    return launcher ? launcher->_localData.*key : std::string();
}

// Without a launcher the answer is false, so a caller that gets true may use the launcher straight
// away; leftMarker relies on this.
bool hindi() {
    shell::game_utility* launcher = shell::game_utility::Inst;
    return launcher && launcher->gameLanguage == "hi";
}

// What a button shows until its screen sets a localized text: a sign for the steppers and
// the close button, a word for the rest.
std::string caption(const std::string& value) {
    // The "o" forms belong to the over chooser. They look the same as the stake's steppers but
    // need values of their own, because both pairs send to the same handler in the private panel.
    if (value == "plus" || value == "oplus") return "+";
    if (value == "minus" || value == "ominus") return "\u2212";
    if (value == "close") return "\u00d7";
    if (value == "share") return "Share";
    // Any other value shows as its own word, so "join" reads "join" until the screen puts a
    // localized text in the caption.
    return value;
}

Tone toneOf(const std::string& value) {
    if (value == "close") return Tone::Danger;
    if (value == "plus" || value == "minus" || value == "oplus" || value == "ominus") {
        return Tone::Gold;
    }
    if (value == "no" || value == "nothanks" || value == "back") return Tone::Neutral;
    if (value == "join" || value == "share" || value == "nextlevel") return Tone::Choice;
    // The default takes in "yes", "okay", "play", "create", "rematch" and "playagain". A new value
    // that is not listed above also ends up here.
    return Tone::Go;
}

// A button named after the string it hands to `handler` (or given its own `name`).
kit::ButtonParts button(App& app, Transform& parent, const std::string& value, Vec2 position,
                        std::function<void(const std::string&)> handler, Vec2 size = {240, 88},
                        const std::string& name = {}) {
    // The object's name is what findBelow and press look for, while the value picks the tone and
    // caption. They differ for the alert's "watch" button, whose value is "yes".
    kit::ButtonParts made = kit::button(app, name.empty() ? value : name, parent, position, size,
                                        toneOf(value), caption(value));
    // The handler receives the value, not the object's name, so renaming a button does not change
    // what it does.
    made.button->sendOnClick(std::move(handler), value);
    return made;
}

// A profile picture (square, as avatars are) in a rounded gold frame.
Ref<GameObject> picture(App& app, std::string name, Transform& parent, Vec2 position,
                        float size = 150) {
    // Painted on the first call and shared by all later pictures, as are the other static sprites
    // here.
    static const engine::Sprite frame =
        kit::Painter(64, 64)
            .rect({0, 0}, {64, 64}, 14, Color::fromBytes(255, 226, 120),
                  Color::fromBytes(214, 140, 20))
            .rect({5, 5}, {59, 59}, 9, Color::fromBytes(10, 14, 40))
            .sprite("screens.pictureFrame");
    // The frame is 1.12 times the picture's size: a 150 picture gets a 168 frame, which leaves 9
    // units showing on each side. It is a sibling of the picture, not its parent, so moving or
    // hiding one does not affect the other.
    auto& image = *kit::image(app, name + "Frame", parent, position, Vec2(size * 1.12f), frame)
                       .getComponent<engine::Image>();
    // The sprite's corners have a radius of 14, so borders of 16 hold them whole and the frame can
    // be stretched without distorting them.
    image.borderLeft = image.borderRight = image.borderTop = image.borderBottom = 16;
    // The name is moved from here, after the frame has used it for its own. The other way round
    // the frame would lose its prefix.
    GameObject& object = kit::widget(app, std::move(name), parent, position, Vec2(size));
    auto& shown = object.addComponent<engine::RawImage>();
    shown.color = Color::fromBytes(60, 70, 120);  // until the picture arrives
    shown.raycastTarget = false;
    auto& loader = object.addComponent<shell::IMGLoader>();
    // Tells the loader which image to fill; the object itself carries both components, so callers
    // need just the one Ref that is returned.
    loader.icon = shown;
    return object;
}

// A chosen value in a sunken well, with a coin before it when it is an amount of coins.
Ref<Text> valueWell(App& app, std::string name, Transform& parent, Vec2 position, Vec2 size,
                    bool coins) {
    GameObject& well =
        kit::panel(app, std::move(name) + "Well", parent, position, size, Surface::Inset);
    // The coin takes 62% of the well's height and the label gives up that width. For a 250 by 84
    // well the coin is about 52 wide and centred near x = -83, and the label is about 164 wide and
    // centred near x = 32. Without coins the label is centred and 216 wide.
    const float coin = coins ? size.y * 0.62f : 0;
    if (coins) {
        kit::coinIcon(app, "coinIcon", well.transform(), {-size.x / 2 + coin / 2 + 16, 0}, coin);
    }
    Text& value = kit::label(app, "value", well.transform(), {coin / 2 + (coins ? 6 : 0), 0},
                             {size.x - coin - 34, size.y - 14}, TextStyle::Value);
    return value;
}

// The root of a popup: the stage's size and scale.
GameObject& popupRoot(App& app, std::string name) {
    // The root has no parent, so it carries the screen scale itself and its children can use stage
    // units. If the screen is 1.5 times the stage width and 1800 high, the scale is 1.5 and the
    // root is 1200 units high. The width is thus fixed and the height varies with the device.
    GameObject& root = engine::createWidget(app, std::move(name), nullptr);
    auto& rect = *root.getComponent<engine::RectTransform>();
    const float scale = static_cast<float>(app.screenWidth()) / kStageWidth;
    rect.setSize({kStageWidth, static_cast<float>(app.screenHeight()) / scale});
    root.transform().setLocalScale(engine::Vec3(scale, scale, 1));
    return root;
}

// One coin factory serves all games, though each registers it under its own path. The image takes
// no raycasts, so a coin passing over a button does not catch the tap.
GameObject& coinTemplate(App& app) {
    GameObject& coin = engine::createWidget(app, "coin", nullptr);
    coin.getComponent<engine::RectTransform>()->setSize({46, 46});
    auto& image = coin.addComponent<engine::Image>();
    image.sprite = kit::coinSprite();
    image.raycastTarget = false;
    return coin;
}

// The searching animation: rings that swell and fade from the centre, a sweeping beam and a
// magnifier, on real time so it moves under any time scale.
class RadarMotion : public engine::Component {
public:
    std::vector<Ref<GameObject>> rings;
    Ref<GameObject> beam;

protected:
    void update() override {
        const double t = app().time().unscaledTime();
        // The rings share one clock and are spaced evenly along it. With three rings at t = 0 the
        // phases are 0, 1/3 and 2/3, so the second has scale 0.5 and alpha 0.67. A cycle lasts 1 /
        // 0.6, about 1.67 seconds, and since alpha reaches 0 at full size the jump back to the
        // small ring is not seen. The division is not reached when the list is empty.
        for (std::size_t i = 0; i < rings.size(); ++i) {
            if (!rings[i]) continue;
            const float phase =
                static_cast<float>(std::fmod(t * 0.6 + static_cast<double>(i) / rings.size(), 1.0));
            rings[i]->transform().setLocalScale(engine::Vec3(0.25f + 0.75f * phase));
            rings[i]->getComponent<engine::Image>()->color.a = 1 - phase;
        }
        if (beam) {
            // Half a turn a second. The remainder is taken in double before the cast, so the angle
            // stays smooth when the clock has run for a long time.
            beam->transform().setLocalEulerAngles(
                {0, 0, static_cast<float>(-std::fmod(t * 180, 360.0))});
        }
    }
};

void radar(App& app, GameObject& host) {
    static const engine::Sprite ring = kit::Painter(128, 128)
                                           .ring({64, 64}, 60, 4, Color::fromBytes(120, 200, 255))
                                           .sprite("screens.ring");
    static const engine::Sprite beam = [] {
        kit::Painter face(128, 128);
        // Twelve thin triangles from the centre, starting straight up, with alpha rising from 18
        // to 117 so that the beam fades along its width. The sine is subtracted because the
        // painter's y runs downward.
        for (int i = 0; i < 12; ++i) {
            const float a0 = std::numbers::pi_v<float> * (0.5f + i * 0.03f);
            const float a1 = a0 + 0.05f;
            face.polygon({{64, 64},
                          {64 + 62 * std::cos(a0), 64 - 62 * std::sin(a0)},
                          {64 + 62 * std::cos(a1), 64 - 62 * std::sin(a1)}},
                         Color::fromBytes(120, 220, 255, 18 + i * 9));
        }
        return face.sprite("screens.beam");
    }();
    static const engine::Sprite lens =
        kit::Painter(96, 96)
            .line({60, 60}, {86, 86}, 12, Color::fromBytes(250, 200, 70))
            .circle({42, 42}, 30, Color::fromBytes(250, 200, 70))
            .circle({42, 42}, 22, Color::fromBytes(40, 90, 170), Color::fromBytes(20, 40, 100))
            .circle({34, 34}, 7, Color::fromBytes(255, 255, 255, 120))
            .sprite("screens.lens");
    auto& motion = host.addComponent<RadarMotion>();
    // Inside this function the name hides the profile picture helper above. This one places a
    // plain sprite at the host's centre.
    auto picture = [&](const char* name, const engine::Sprite& sprite, float size) -> GameObject& {
        return kit::image(app, name, host.transform(), {0, 0}, {size, size}, sprite);
    };
    motion.beam = picture("beam", beam, 250);
    for (const char* name : {"ring0", "ring1", "ring2"})
        motion.rings.emplace_back(&picture(name, ring, 260));
    // Made last so that the magnifier lies over the beam and the rings.
    picture("lens", lens, 110);
}

// The loading overlay's spinner: a ring of dots turning on real time.
class SpinMotion : public engine::Component {
protected:
    void update() override {
        // Runs from 0 to 8 once a second, and the floor below turns it into steps of 45 degrees.
        // At t = 0.3 it is 2.4, so the ring stands at -90 degrees. As the eight dots are also 45
        // degrees apart, each step puts dots exactly where others were, and the ring seems to
        // light up in turn.
        const float turn = static_cast<float>(std::fmod(app().time().unscaledTime() * 8, 8.0));
        transform().setLocalEulerAngles({0, 0, -45.f * std::floor(turn)});
    }
};

GameObject& spinner(App& app, Transform& parent, Vec2 position, float size) {
    static const engine::Sprite dots = [] {
        kit::Painter face(96, 96);
        // Dots go round from the top, growing from radius 4 to 10.3 and from alpha 60 to 249. The
        // difference between them is what makes the turning visible.
        for (int i = 0; i < 8; ++i) {
            const float angle = std::numbers::pi_v<float> * i / 4;
            face.circle({48 + 36 * std::sin(angle), 48 - 36 * std::cos(angle)}, 4 + i * 0.9f,
                        Color::fromBytes(255, 208, 64, 60 + i * 27));
        }
        return face.sprite("screens.spinner");
    }();
    GameObject& object = kit::image(app, "spinner", parent, position, {size, size}, dots);
    object.addComponent<SpinMotion>();
    return object;
}

// Without a message the loading card closes round its spinner, so no empty box ever shows; it
// then sits where the waiting screen's search radar turns, inside its rings.
class LoaderCard : public engine::Component {
public:
    // The full size leaves room for the spinner above the message; the bare one is a square just
    // around the spinner. buildPreloader uses the same constants for the first layout, so change
    // them here and not there.
    static constexpr Vec2 kSize{600, 200}, kBareSize{150, 150};
    static constexpr float kY = -490, kBareY = -360, kSpinnerY = 40;
    Ref<Text> message;
    Ref<Transform> spinner;

protected:
    // After every update, so a message put in this frame is laid out before it is drawn.
    void lateUpdate() override {
        const bool bare = !message || message->text.empty();
        // Lays out again when the message appears or goes, not when its wording changes. The
        // laidOut_ flag forces the first pass, which bare_ alone would skip for a card that starts
        // with a message, since it begins as false.
        if (laidOut_ && bare == bare_) return;
        laidOut_ = true;
        bare_ = bare;
        auto* rect = gameObject().getComponent<engine::RectTransform>();
        rect->setSize(bare ? kBareSize : kSize);
        rect->setAnchoredPosition({0, bare ? kBareY : kY});
        // Alone, the spinner moves to the card's centre; with a message it returns to its place
        // above the text.
        if (spinner) spinner->setLocalPosition({0, bare ? 0 : kSpinnerY, 0});
    }

private:
    bool laidOut_ = false;
    bool bare_ = false;
};

// "VS" on a fiery round badge between the two players.
void versusBadge(App& app, Transform& parent, Vec2 position) {
    static const engine::Sprite badge = [] {
        kit::Painter face(128, 128);
        face.polygon(kit::starPoints({64, 64}, 63, 46, 12), Color::fromBytes(255, 200, 60),
                     Color::fromBytes(230, 90, 20));
        face.circle({64, 64}, 44, Color::fromBytes(236, 60, 50), Color::fromBytes(150, 20, 40));
        face.ring({64, 64}, 44, 3, Color::fromBytes(255, 230, 150));
        return face.sprite("screens.versus");
    }();
    GameObject& object = kit::image(app, "versusBadge", parent, position, {150, 150}, badge);
    Text& vs =
        kit::label(app, "text", object.transform(), {0, 2}, {100, 80}, TextStyle::Title, "VS");
    // The fixed size and the upper limit of the text's auto-fit are set together, so the text can
    // really reach the new size. The same pair is set wherever a label here departs from its
    // style's size.
    vs.fontSize = vs.resizeTextMaxSize = 52;
    vs.fontStyle = engine::FontStyle::BoldAndItalic;
}

template <class G>
GameObject& alertTemplate(App& app) {
    GameObject& root = popupRoot(app, "alert");
    auto& alert = root.addComponent<alertUI<G>>();
    Ref<alertUI<G>> self(alert);
    // The handler outlives this function, so it holds a Ref by value and tests it on every click
    // instead of keeping the local reference. The other screens wire their buttons the same way.
    auto click = [self](const std::string& value) {
        if (self) self->OnBtnClick(value);
    };
    GameObject& box = kit::panel(app, "alertPanel", root.transform(), {0, 0}, {600, 440});
    kit::backdrop(app, root.transform(), &box);
    alert.alertPanel = box;
    alert.alertTitle =
        kit::label(app, "title", box.transform(), {0, 158}, {520, 64}, TextStyle::Title);
    alert.alertMsg = kit::label(app, "message", box.transform(), {0, 42}, {520, 150});
    // Watching the advert is the reward alert's "yes".
    const struct {
        // Name of the object, then the value its click sends. Several entries share a position
        // because they are alternatives: "yes" and "watch" on the left, "no" and "nothanks" on the
        // right, "okay" alone in the middle.
        const char* name;
        const char* value;
        Vec2 position;
    } buttons[] = {{"yes", "yes", {-135, -140}},
                   {"no", "no", {135, -140}},
                   {"okay", "okay", {0, -140}},
                   {"watch", "yes", {-135, -140}},
                   {"nothanks", "nothanks", {135, -140}}};
    for (const auto& entry : buttons) {
        kit::ButtonParts made =
            button(app, box.transform(), entry.value, entry.position, click, {240, 92}, entry.name);
        // The tone normally follows the value, and "yes" would give Go. The advert button gets
        // gold instead so that it stands out from a plain "yes".
        if (std::string_view(entry.name) == "watch") kit::setTone(*made.object, Tone::Gold);
        // Btns and btnTxts grow together, so an index means the same button in both: 0 yes, 1 no,
        // 2 okay, 3 watch, 4 nothanks. Reordering the table above changes these indexes.
        alert.Btns.emplace_back(made.object);
        alert.btnTxts.push_back(made.caption);
    }
    return root;
}

// A stake and an over count chooser row: minus, the value in its well, plus.
struct Stepper {
    // The parts a screen must keep to change the value and to switch the buttons. The button
    // pointers do not own anything; callers turn them into the screen's own fields at once.
    Ref<Text> value;
    engine::Button* minus;
    engine::Button* plus;
};
Stepper stepper(App& app, Transform& parent, float y, const char* minus, const char* plus,
                std::function<void(const std::string&)> handler, const char* well, bool coins) {
    Stepper made;
    // The handler is copied into each button and gets the minus or plus string given by the
    // caller. Nothing here changes the value; the screen does that and writes it to the returned
    // label.
    made.minus = button(app, parent, minus, {-200, y}, handler, kStepper).button;
    made.plus = button(app, parent, plus, {200, y}, handler, kStepper).button;
    made.value = valueWell(app, well, parent, {0, y}, {250, 84}, coins);
    return made;
}

template <class G>
GameObject& privateTemplate(App& app, const ScreenValues<G>& values) {
    GameObject& root = popupRoot(app, "privatePanel");
    auto& ui = root.addComponent<privateUI<G>>();
    // The choices are copied into the component, so each panel made from the template has its own
    // lists.
    ui.betAmountList = values.privateStakes;
    ui.gameOverList = values.privateOvers;
    Ref<privateUI<G>> self(ui);
    Transform& top = root.transform();

    GameObject& first = kit::panel(app, "firstPanel", top, {0, 0}, {620, 640});
    kit::backdrop(app, top, &first);
    ui.firstPanel = first;
    ui.privateTitleTxt =
        kit::label(app, "title", first.transform(), {0, 245}, {420, 64}, TextStyle::Title);
    ui.privateMsgTxt = kit::label(app, "message", first.transform(), {0, 140}, {540, 120});
    // Each of the three panels has its own handler, because the same values recur: "create" is
    // sent by the first and second panels, "join" by the first and third, and "close" by all
    // three.
    auto firstClick = [self](const std::string& v) {
        if (self) self->onFirstPanelBtnClick(v);
    };
    ui.createBtnTxt =
        button(app, first.transform(), "create", {0, -5}, firstClick, kWideButton).caption;
    ui.joinBtnTxt =
        button(app, first.transform(), "join", {0, -140}, firstClick, kWideButton).caption;
    button(app, first.transform(), "close", {262, 272}, firstClick, kCloseSize);

    // Without an over chooser (the quiz) the panel is shorter and everything above it closer.
    const bool overs = G::profile().usesOvers();
    // Half the difference in height, (780 - 560) / 2 = 110. Lowering the parts by this much keeps
    // their distance from the top edge: the title is 390 - 318 = 72 below it in the tall panel and
    // 280 - 208 = 72 in the short one.
    const float drop = overs ? 0.f : 110.f;
    GameObject& second = kit::panel(app, "secondPanel", top, {0, 0}, {620, overs ? 780.f : 560.f});
    kit::backdrop(app, top, &second);
    ui.secondPanel = second;
    Transform& create = second.transform();
    auto secondClick = [self](const std::string& v) {
        if (self) self->onSecondPanelBtnClick(v);
    };
    ui.createTitleTxt =
        kit::label(app, "title", create, {0, 318 - drop}, {420, 64}, TextStyle::Title);
    ui.createMsgTxt = kit::label(app, "message", create, {0, 232 - drop}, {540, 96});
    ui.entryCoinTxt =
        kit::label(app, "entryCoin", create, {0, 152 - drop}, {540, 44}, TextStyle::Heading);
    Stepper stake = stepper(app, create, 85 - drop, "minus", "plus", secondClick, "stake", true);
    ui.betAmountTxt = stake.value;
    ui.minusBtn = *stake.minus;
    ui.plusBtn = *stake.plus;
    // Without overs the label, the value and the two stepper buttons of this chooser stay unset in
    // the component, so code that uses them must check usesOvers() or the fields first.
    if (overs) {
        ui.chooseOverTxt =
            kit::label(app, "chooseOver", create, {0, -2}, {540, 44}, TextStyle::Heading);
        Stepper over = stepper(app, create, -70, "ominus", "oplus", secondClick, "overs", false);
        ui.overTxt = over.value;
        ui.overminusBtn = *over.minus;
        ui.overplusBtn = *over.plus;
    }
    ui.createBtnTxt1 =
        button(app, create, "create", {0, overs ? -240.f : -180.f}, secondClick, kWideButton)
            .caption;
    button(app, create, "close", {262, 342 - drop}, secondClick, kCloseSize);

    GameObject& third = kit::panel(app, "thirdPanel", top, {0, 0}, {620, 640});
    kit::backdrop(app, top, &third);
    ui.thirdPanel = third;
    Transform& join = third.transform();
    auto thirdClick = [self](const std::string& v) {
        if (self) self->onThirdPanelBtnClick(v);
    };
    ui.joinTitleTxt = kit::label(app, "title", join, {0, 245}, {420, 64}, TextStyle::Title);
    ui.joinMsgTxt = kit::label(app, "message", join, {0, 150}, {540, 100});
    kit::FieldParts field = kit::inputField(app, "codeField", join, {0, 25}, {380, 100}, 3);
    ui.fieldPlaceHolderTxt = field.placeholder;
    ui.joinPrivateField = field.field;
    kit::ButtonParts joinButton = button(app, join, "join", {0, -140}, thirdClick, kWideButton);
    kit::setTone(*joinButton.object, Tone::Go);  // here it is the panel's one action
    ui.joinBtnTxt1 = joinButton.caption;
    button(app, join, "close", {262, 272}, thirdClick, kCloseSize);
    return root;
}

// The stake of the batting game whose menu is open (the public-match panel serves both).
std::string battingStake() {
    // The menu shows which game is open and its settings hold the stake, so both must exist.
    // Cricket is asked first and wins if both menus are present. With neither, the empty string
    // makes LiveLabel keep the last stake shown.
    if (menuUI<Cricket>::Inst && GS<Cricket>::Inst)
        return std::to_string(GS<Cricket>::Inst->betAmount);
    if (menuUI<Pogwick>::Inst && GS<Pogwick>::Inst)
        return std::to_string(GS<Pogwick>::Inst->betAmount);
    return {};
}

GameObject& globalTemplate(App& app, std::vector<int> overs) {
    GameObject& root = popupRoot(app, "globalPanel");
    auto& ui = root.addComponent<cricket_globalUI>();
    Ref<cricket_globalUI> self(ui);
    auto click = [self](const std::string& v) {
        if (self) self->onUIClick(v);
    };
    GameObject& box = kit::panel(app, "panel", root.transform(), {0, 0}, {620, 720});
    kit::backdrop(app, root.transform(), &box);
    Transform& at = box.transform();
    ui._Panel = box;
    // The list came in by value, so moving it leaves the registered template's copy whole for the
    // next panel.
    ui.gameOverList = std::move(overs);
    ui.titleTxt = kit::label(app, "title", at, {0, 300}, {420, 64}, TextStyle::Title);
    ui.msgTxt = kit::label(app, "message", at, {0, 215}, {540, 94});
    liveLabel(app, "entryCoin", at, {0, 142}, {540, 44}, TextStyle::Heading,
              [] { return localText(&shell::LocalizationData::entryCoinMsg); });
    // The stake can be seen here but not changed, so it gets a well without steppers and follows
    // the open game's settings.
    keepShowing(*valueWell(app, "stake", at, {0, 75}, {250, 84}, true), battingStake);
    ui.chooseOverTxt = kit::label(app, "chooseOver", at, {0, -10}, {540, 48}, TextStyle::Heading);
    Stepper over = stepper(app, at, -85, "ominus", "oplus", click, "overs", false);
    ui.overTxt = over.value;
    ui.overminusBtn = *over.minus;
    ui.overplusBtn = *over.plus;
    ui.playBtnTxt = button(app, at, "play", {0, -232}, click, kWideButton).caption;
    button(app, at, "close", {262, 322}, click, kCloseSize);
    return root;
}

// The result line in the colour of the outcome: green for a win, red for a loss.
class OutcomeColour : public engine::Component {
public:
    Ref<Text> text;

protected:
    // Runs after the updates, so a result text set in this frame gets its colour before it is
    // drawn. The outcome is told by comparing the text with the localized strings: the label must
    // hold exactly one of them, and a text with a name or score added would turn gold.
    void lateUpdate() override {
        shell::game_utility* launcher = shell::game_utility::Inst;
        if (!text || !launcher) return;
        const shell::LocalizationData& texts = launcher->_localData;
        text->color = text->text == texts.CongratulationText ? kit::palette::kWin
                      : text->text == texts.LostText         ? kit::palette::kLose
                                                             : kit::palette::kGold;
    }
};

// Makes the winner's glow breathe, on real time.
class Breathing : public engine::Component {
protected:
    void update() override {
        const double t = app().time().unscaledTime();
        // The scale swings between 0.94 and 1.06, with one breath taking 2π / 4, about 1.57
        // seconds.
        transform().setLocalScale(engine::Vec3(1 + 0.06f * static_cast<float>(std::sin(t * 4))));
    }
};

// Marks the opponent as gone: a tag across its picture, and a line under the result saying
// why the match was won.
GameObject& leftMarker(App& app, Transform& at, Vec2 picture) {
    // An empty holder of no size at the parent's origin: its children can use the parent's
    // coordinates, and one setActive on it shows or hides both the tag and the reason.
    GameObject& marker = kit::widget(app, "opponentLeft", at, {0, 0}, {0, 0});
    static const engine::Sprite ribbon =
        kit::Painter(64, 32)
            .rect({0, 0}, {64, 32}, 14, Color::fromBytes(255, 235, 225))
            .rect({2, 2}, {62, 30}, 12, Color::fromBytes(240, 80, 70),
                  Color::fromBytes(170, 30, 40))
            .sprite("screens.leftTag");
    GameObject& tag =
        kit::image(app, "tag", marker.transform(), picture + Vec2(0, -50), {190, 52}, ribbon);
    auto& face = *tag.getComponent<engine::Image>();
    face.borderLeft = face.borderRight = face.borderTop = face.borderBottom = 15;
    Text& word = kit::label(app, "text", tag.transform(), {0, 0}, {170, 44}, TextStyle::Caption);
    Text& why = kit::label(app, "reason", marker.transform(), {0, 282}, {600, 44}, TextStyle::Body);
    why.color = kit::palette::kWin;
    // Read once, when the marker is built. A change of language afterwards does not alter these
    // two texts.
    const bool inHindi = hindi();
    word.text = inHindi ? "\u0916\u0947\u0932 \u091b\u094b\u0921\u093c\u093e" : "Left";
    why.text = inHindi ? "\u0935\u093f\u0930\u094b\u0927\u0940 \u0916\u093f\u0932\u093e"
                         "\u0921\u093c\u0940 \u0916\u0947\u0932 \u091b\u094b\u0921\u093c "
                         "\u0917\u092f\u093e!"
                       : "Opponent left the game!";
    word.color = kit::palette::kInk;
    // The Hindi texts are passed through localizeText so that they are drawn in a fitting font.
    // Inst needs no test here, because hindi() gives true only when it is set.
    if (inHindi) {
        for (Text* text : {&word, &why})
            shell::game_utility::Inst->localizeText(*text, text->text, false);
    }
    return marker;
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
    // A panel is placed by its centre, so the y is the middle of the top and bottom edges and the
    // height is their difference. This pins the top edge at 462, just under the score rows.
    kit::panel(app, "sheet", at, {0, (kResultTop + sheetBottom) / 2},
               {kStageWidth, kResultTop - sheetBottom}, Surface::Sheet);
    ui.coinPrefab = templatePath<G>("coin");
    kit::CoinBadgeParts coins = kit::coinBadge(app, "coinPanel", at, {215, 415}, {230, 64});
    ui.userCoins = coins.amount;
    // A tiny invisible widget beside the coin badge that gives the component a position to refer
    // to.
    ui.coinRef = kit::widget(app, "coinRef", at, {140, 415}, {10, 10});
    Text& winning = kit::label(app, "winning", at, {0, 340}, {620, 72}, TextStyle::Heading);
    ui.winningTxt = winning;
    winning.fontSize = winning.resizeTextMaxSize = 44;
    winning.gameObject().addComponent<OutcomeColour>().text = winning;
    ui.yourScoreLbl = kit::label(app, "yourScore", at, {0, 238}, {400, 44}, TextStyle::Caption);
    // Digit tiles: groups of 2, 3 and 4 that the result shows one of, or (the quiz) one pair.
    const auto tiles = [&](Transform& parent, int width) {
        std::vector<Ref<Text>> digits;
        for (int i = 0; i < width; ++i) {
            // Centres the row of tiles on the parent, 76 units apart, which leaves 8 between tiles
            // 68 wide. Two digits stand at -38 and 38, three at -76, 0 and 76, four at -114, -38,
            // 38 and 114.
            const float x = (static_cast<float>(i) - (width - 1) / 2.f) * 76;
            GameObject& tile = kit::panel(app, "tile" + std::to_string(i), parent, {x, 0},
                                          {68, 100}, Surface::Inset);
            digits.push_back(
                &kit::label(app, "digit", tile.transform(), {0, 0}, {60, 92}, TextStyle::Digit));
        }
        return digits;
    };
    if (G::profile().bigScore == BigScore::DigitGroups) {
        // The groups share one position and are stored by rising width, so entry 0 has two digits,
        // entry 1 three and entry 2 four. Showing more than one at a time would overlap them.
        for (int width = 2; width <= 4; ++width) {
            GameObject& digits =
                kit::widget(app, "digits" + std::to_string(width), at, {0, 158}, {400, 110});
            ui._scores.push_back({digits, tiles(digits.transform(), width)});
        }
    } else {
        GameObject& digits = kit::widget(app, "digits", at, {0, 158}, {400, 110});
        const std::vector<Ref<Text>> pair = tiles(digits.transform(), 2);
        ui.scoreTxt = {pair[0], pair[1]};
    }
    static const engine::Sprite glow = [] {
        kit::Painter face(64, 64);
        // Eight faint discs with radii from 32 down to 14.5 lie on one another, so the alpha adds
        // up towards the centre and the edge stays soft.
        for (int i = 0; i < 8; ++i) {
            face.circle({32, 32}, 32.f - i * 2.5f, Color::fromBytes(255, 220, 90, 28));
        }
        return face.sprite("screens.winnerGlow");
    }();
    // Side 0 is the local player and side 1 the opponent in every list filled here, and leftObjs
    // below follows the same order. The glow is made before the picture so that it lies behind it.
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? -170.f : 170.f;
        const std::string tag = side == 0 ? "local" : "opponent";
        GameObject& pulse = kit::image(app, tag + "Pulse", at, {x, -20}, {206, 206}, glow);
        pulse.addComponent<Breathing>();
        ui.pulseEffects.emplace_back(&pulse);
        ui.playerImgs.push_back(picture(app, tag + "Picture", at, {x, -20}));
        GameObject& plate =
            kit::panel(app, tag + "Plate", at, {x, -186}, {270, 110}, Surface::Card);
        ui.playerNames.push_back(
            &kit::label(app, tag + "Name", plate.transform(), {0, 22}, {250, 44}, TextStyle::Body));
        ui.playerScores.push_back(&kit::label(app, tag + "Score", plate.transform(), {0, -24},
                                              {250, 44}, TextStyle::Value));
        ui.playerScores.back()->fontSize = ui.playerScores.back()->resizeTextMaxSize = 32;
    }
    // The local player's marker is an empty widget. It holds index 0 so that the opponent's marker
    // lands on index 1.
    ui.leftObjs.emplace_back(&kit::widget(app, "localLeft", at, {-170, -20}, {150, 40}));
    ui.leftObjs.emplace_back(&leftMarker(app, at, {170, -20}));
    // Glows and markers start hidden, so neither a winner nor a leaver is shown before the
    // component decides.
    for (const auto& marker : ui.pulseEffects) marker->setActive(false);
    for (const auto& marker : ui.leftObjs) marker->setActive(false);
    button(app, at, "share", {0, -300}, click, {240, 84});
    ui.playAgainBtnLbl = button(app, at, "rematch", {-150, -420}, click, {270, 96}).caption;
    ui.goBackBtnLbl = button(app, at, "back", {150, -420}, click, {270, 96}).caption;
    ui.backBtn = kit::widget(app, "backArrow", at, {-300, 415}, {70, 70});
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
    Transform& top = root.transform();
    // Starts below the stage, like the result screen.
    root.transform().setLocalPosition({0, -1400, 0});
    // Below the score rows, like the result screen, so the match's own parts stay apart.
    kit::backdrop(app, top);
    GameObject& box = kit::panel(app, "panel", top, {0, -40}, {620, 640});
    Transform& at = box.transform();
    ui.resultTxt = kit::label(app, "result", at, {0, 220}, {560, 110}, TextStyle::Heading);
    ui.resultTxt->fontSize = ui.resultTxt->resizeTextMaxSize = 46;
    // The captions are stored in the order play again, next level, back, and texts set by index
    // depend on it.
    ui.btnTxts.push_back(button(app, at, "playagain", {0, 60}, click, kWideButton).caption);
    kit::ButtonParts next = button(app, at, "nextlevel", {0, -70}, click, kWideButton);
    ui.nextBtn = *next.button;
    ui.btnTxts.push_back(next.caption);
    // A veil the size of the button and a child of it, so it moves with the button. While active
    // it darkens "nextlevel" to show that it cannot be chosen.
    GameObject& disabled =
        kit::widget(app, "nextDisabled", next.object->transform(), {0, 0}, kWideButton);
    ui.nextDisableObj = disabled;
    auto& veil = disabled.addComponent<engine::Image>();
    veil.color = Color::fromBytes(20, 24, 50, 170);
    ui.btnTxts.push_back(button(app, at, "back", {0, -200}, click, kWideButton).caption);
    ui.backBtn = kit::widget(app, "backArrow", top, {-300, 560}, {70, 70});
    return root;
}

template <class G>
GameObject& networkPlayerTemplate(App& app) {
    // A plain object and not a widget: it draws nothing itself and just carries the network view
    // and the handler for remote calls.
    GameObject& player = app.createObject(std::string(G::profile().playerTemplate));
    player.addComponent<NetworkView>();
    player.addComponent<playerRPCHandler<G>>();
    return player;
}

// Tries the engine's own lookup at each level before going deeper, and gives null if nothing
// matches. The first match in child order wins: in the private popup, plain "create" gives the
// button of firstPanel, even when secondPanel is the one in use.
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
    // The settings path stands for the whole set. A second call for the same game changes nothing,
    // and the values passed with it are ignored.
    if (app.hasTemplate(gsPath)) return;
    // The factories run later, when a template is instantiated, so they capture copies of what
    // they need and not references to this function's arguments.
    app.registerTemplate(gsPath, [configure = values.settings](App& a) -> GameObject& {
        GameObject& object = a.createObject("GS");
        GS<G>& settings = object.addComponent<GS<G>>();
        // Settings name the other popups by path, so these templates need not exist yet when this
        // line runs. The paths are set before configure is called, which lets a game replace them.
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
    // Decided at compile time, so the challenge screen's code is not instantiated for a game
    // without challenge levels.
    if constexpr (hasChallengeLevels<G>) {
        app.registerTemplate(templatePath<G>("challengeWinUI"), challengeResultTemplate<G>);
    }
    // One panel serves every game with a public over chooser. The first such game to register
    // supplies the list of overs, and later ones find the template already there.
    if (G::profile().publicOverChooser && !app.hasTemplate(kGlobalPanelTemplate)) {
        app.registerTemplate(kGlobalPanelTemplate,
                             [overs = values.publicOvers](App& a) -> GameObject& {
                                 return globalTemplate(a, overs);
                             });
    }
}

// The base layer of the match screen. It uses the same scaling as popupRoot, so positions on the
// stage and in a popup are in the same units and line up, as the result sheet under the score rows
// needs.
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
    // popupRoot makes an object without a parent, so it is put under the overlay canvas here.
    // Passing false keeps its own scale and position as local values.
    stage.transform().setParent(&canvas.transform(), false);
    GameObject& overlay = engine::createWidget(app, "preloader", &stage.transform());
    // Stretched over the stage, so the dimming covers the whole screen on any device height.
    overlay.getComponent<engine::RectTransform>()->stretch();
    // Light enough that what waits behind it (the stake coins flying to "VS") stays in sight.
    overlay.addComponent<engine::Image>().color = Color::fromBytes(4, 6, 20, 130);
    auto& loader = overlay.addComponent<preloader<G>>();
    // Low on the screen: above it stay the players, "VS" and the waiting screen's search line.
    GameObject& card =
        kit::panel(app, "card", overlay.transform(), {0, -490}, LoaderCard::kSize, Surface::Card);
    auto& layout = card.addComponent<LoaderCard>();
    layout.spinner = spinner(app, card.transform(), {0, LoaderCard::kSpinnerY}, 84).transform();
    loader.loadTxt =
        &kit::label(app, "text", card.transform(), {0, -52}, {560, 72}, TextStyle::Heading);
    // The same label the loader writes its text to. LoaderCard watches it, so the loader needs no
    // call to change the card's shape.
    layout.message = *loader.loadTxt;
    return loader;
}

template <class G>
waitingUI<G>& buildWaitingScreen(App& app, Transform& stage) {
    // Waits one stage width to the left of the centre, out of view, until the component brings it
    // in.
    GameObject& screen = kit::panel(app, "waitingScreen", stage, {-kStageWidth, 0},
                                    {kStageWidth, 1244}, Surface::Sheet);
    auto& ui = screen.addComponent<waitingUI<G>>();
    Ref<waitingUI<G>> self(ui);
    Transform& at = screen.transform();
    ui.coinPrefab = templatePath<G>("coin");
    kit::TitleArt title;
    title.title = std::string(G::profile().title);
    kit::titleArt(app, "title", at, {0, 480}, {460, 150}, title);
    // The height of the faces' centres; pictures, plates, the badge and the "VS" reference all
    // hang on it. A 170 picture has a frame reaching down to about 115, and the plate at 70 starts
    // at 100, so they do not touch.
    constexpr float faces = 210;
    ui.localPlayerImg = picture(app, "localPicture", at, {-190, faces}, 170);
    ui.oppPlayerImg = picture(app, "opponentPicture", at, {190, faces}, 170);
    GameObject& localPlate =
        kit::panel(app, "localPlate", at, {-190, faces - 140}, {250, 60}, Surface::Card);
    GameObject& oppPlate =
        kit::panel(app, "opponentPlate", at, {190, faces - 140}, {250, 60}, Surface::Card);
    ui.localPlayerName =
        &kit::label(app, "localName", localPlate.transform(), {0, 0}, {230, 48}, TextStyle::Body);
    ui.oppPlayerName =
        &kit::label(app, "opponentName", oppPlate.transform(), {0, 0}, {230, 48}, TextStyle::Body);
    versusBadge(app, at, {0, faces});
    // An invisible point on the badge's centre, kept apart from the badge so that the component
    // has a fixed target there.
    ui._vsCenterRef = kit::widget(app, "versus", at, {0, faces}, {10, 10});
    liveLabel(app, "entryCoin", at, {0, -20}, {400, 44}, TextStyle::Caption,
              [] { return localText(&shell::LocalizationData::entryCoinMsg); });
    // Reads this game's own settings, unlike battingStake, which has to find out which game is
    // open. Until settings exist the empty string leaves the well as it is.
    keepShowing(*valueWell(app, "stake", at, {0, -85}, {240, 80}, true), [] {
        return GS<G>::Inst ? std::to_string(GS<G>::Inst->betAmount) : std::string();
    });

    GameObject& share = kit::panel(app, "sharePanel", at, {0, -330}, {540, 290}, Surface::Card);
    ui.sharePanel = share;
    ui.privateRoomMsgTxt =
        &kit::label(app, "message", share.transform(), {0, 95}, {500, 60}, TextStyle::Caption);
    GameObject& code =
        kit::panel(app, "codeWell", share.transform(), {0, 15}, {420, 84}, Surface::Inset);
    ui.privateRoomCodeTxt =
        &kit::label(app, "code", code.transform(), {0, 0}, {400, 72}, TextStyle::Value);
    // The value is ignored, as the button has a single purpose: it asks the component to share the
    // private room's code.
    button(app, share.transform(), "share", {0, -90}, [self](const std::string&) {
        if (self) self->SharePrivateCode();
    });
    // The share panel and the search below fill the same part of the screen, so both start hidden
    // and the component shows the one that fits the kind of match.
    share.setActive(false);
    GameObject& searching = kit::widget(app, "searching", at, {0, -360}, {260, 260});
    auto& animator = searching.addComponent<engine::Animator>();
    // The clips are given empty lists and so move nothing. What is seen turning comes from
    // RadarMotion, which radar() adds to the same object.
    for (const char* clip : {"clip1", "clip2"}) {
        animator.addClip({clip, 1.0, true, {}, {}});
        animator.addTransition(clip, clip);
    }
    radar(app, searching);
    searching.setActive(false);
    ui.newSearchingObj = searching;
    // For games without these texts both labels stay unset, so their users must test them.
    if (G::profile().searchingTexts) {
        ui._newSearchLbl1 = &kit::label(app, "searchingTitle", searching.transform(), {0, 170},
                                        {560, 50}, TextStyle::Body);
        ui._newSearchLbl2 = &kit::label(app, "searchingBottom", searching.transform(), {0, -170},
                                        {560, 44}, TextStyle::Caption);
    }
    ui._backBtn = kit::widget(app, "backArrow", at, {-300, 560}, {70, 70});
    return ui;
}

template <class G>
std::vector<Ref<qPlayer<G>>> buildScoreRows(App& app, Transform& stage) {
    // A light face: the profiles colour the run digits black (or bright green) and a wicket
    // red, so the chip must not be dark; the digits' dark edge keeps the green readable.
    static const engine::Sprite chip = kit::Painter(32, 32)
                                           .circle({16, 16}, 15.5f, Color::fromBytes(96, 112, 200))
                                           .circle({16, 16}, 13.5f, Color::fromBytes(250, 246, 232))
                                           .sprite("screens.ballChip");
    std::vector<Ref<qPlayer<G>>> rows;
    for (int side = 0; side < 2; ++side) {
        // Rows 336 wide centred at -175 and 175 leave a gap of 14 between them.
        const float x = side == 0 ? -175.f : 175.f;
        GameObject& row = kit::panel(app, side == 0 ? "localRow" : "opponentRow", stage,
                                     {x, kScoreRowY}, {336, kScoreRowHeight}, Surface::Card);
        auto& player = row.addComponent<qPlayer<G>>();
        Transform& at = row.transform();
        player.playerImg = picture(app, "picture", at, {-122, 22}, 68);
        player.playerName = &kit::label(app, "name", at, {40, 42}, {220, 40}, TextStyle::Body);
        player.playerScore = &kit::label(app, "score", at, {40, 2}, {220, 40}, TextStyle::Value);
        player.playerScore->fontSize = player.playerScore->resizeTextMaxSize = 30;
        // The quiz has no balls to show, so its rows get no chips and _6ballScore stays empty.
        if constexpr (!isQuiz<G>) {
            for (int ball = 0; ball < 6; ++ball) {
                // Six spots 50 apart, from -125 to 125. With chips 42 wide the outer edges are at
                // 146, inside the row's half width of 168.
                const Vec2 spot{-125.f + 50.f * ball, -46};
                kit::image(app, "chip" + std::to_string(ball), at, spot, {42, 42}, chip);
                Text& runs = kit::label(app, "ball" + std::to_string(ball), at, spot, {40, 34},
                                        TextStyle::Caption);
                runs.fontStyle = engine::FontStyle::Bold;
                runs.color = Color::black();
                auto& edge = runs.gameObject().addComponent<engine::Outline>();
                edge.effectColor = Color::fromBytes(8, 10, 30, 160);
                // Filled in playing order, so index 0 is the leftmost ball of the over.
                player._6ballScore.push_back(&runs);
            }
        }
        rows.emplace_back(&player);
    }
    // The local row is first and the opponent's second; callers have to keep to that order.
    return rows;
}

// Sends a tap through the normal input path instead of calling the handler, so anything lying over
// the button can still take it. True means that the tap was sent, not that the button reacted;
// false means that the target was not found, is inactive or has no rectangle.
bool press(App& app, GameObject& root, std::string_view name) {
    GameObject* target = findBelow(root, name);
    if (!target || !target->activeInHierarchy()) return false;
    auto* rect = target->getComponent<engine::RectTransform>();
    if (!rect) return false;
    const Vec2 centre = rect->screenRect().center();
    engine::Input& input = engine::input(app);
    // Down and up go to the same point, so the pair counts as a click and not a drag.
    input.mouseDown(centre);
    input.mouseUp(centre);
    return true;
}

// The template bodies live in this source file, so other sources can link to them only for the
// games instantiated here. A new game needs a line of its own below, or its calls fail at link
// time.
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
