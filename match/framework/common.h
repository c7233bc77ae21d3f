// Internal to match/framework: small helpers the framework's files share.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "match/framework/match.h"
#include "match/framework/shell_seam.h"
#include "shell/utilities/utilities.h"

namespace match::detail {

template <class G>
const GameProfile& profile() {
    return G::profile();
}

inline engine::App& currentApp() {
    engine::App* app = engine::App::current();
    assert(app && "the match framework runs inside an App");
    return *app;
}

inline RelayLink& link() {
    return RelayLink::of(currentApp());
}

inline const shell::LocalizationData& texts() {
    return seam::texts();
}

inline void setText(const Ref<Text>& text, const std::string& value) {
    if (text) text->text = value;
}

inline void localize(const Ref<Text>& text, const std::string& value, bool fontPlus = false) {
    if (text) seam::localize(text.get(), value, fontPlus);
}

// Shows list[index] (index kept inside the list; whole numbers without decimals) and enables
// the step buttons that lead somewhere: a stake or an over count picked with plus and minus.
template <class T>
T choose(const std::vector<T>& list, int& index, const Ref<Text>& label,
         const Ref<engine::Button>& plus, const Ref<engine::Button>& minus) {
    if (list.empty()) return 0;
    const int last = static_cast<int>(list.size()) - 1;
    index = std::clamp(index, 0, last);
    const T value = list[static_cast<std::size_t>(index)];
    setText(label, shell::defaultDecimal(static_cast<double>(value)));
    if (plus) plus->interactable = index < last;
    if (minus) minus->interactable = index > 0;
    return value;
}

inline void setScale(const Ref<GameObject>& object, float scale) {
    if (object) object->transform().setLocalScale(engine::Vec3(scale));
}

inline float scaleX(const GameObject* object) {
    return object ? object->transform().localScale().x : 0;
}

inline void setActive(const Ref<GameObject>& object, bool active) {
    if (object) object->setActive(active);
}

inline bool isActive(const Ref<GameObject>& object) {
    return object && object->activeInHierarchy();
}

// The popup convention: grow to full size, or shrink to nothing, in 0.3 s.
inline void growIn(GameObject& object, engine::Ease ease = engine::Ease::InExpo) {
    object.transform().setLocalScale(engine::Vec3(0));
    engine::tweens(object.app()).scale(object, engine::Vec3(1), 0.3).setEase(ease);
}

// Shrinks `panel` and destroys `owner` (the popup's root) when the shrink ends.
inline void shrinkAndDestroy(GameObject& panel, GameObject& owner) {
    Ref<GameObject> root(owner);
    engine::tweens(panel.app())
        .scale(panel, engine::Vec3(0), 0.3)
        .setEase(engine::Ease::OutExpo)
        .setOnComplete([root] {
            if (root) root->app().destroy(*root);
        });
}

// The canvas that screens of the current scene open on: the one named "Canvas" (the loading
// overlay has a canvas of its own, above it).
GameObject* screenCanvas(engine::App& app);

// A screen template instantiated over the current screen, drawn on top.
GameObject* openOver(engine::App& app, const std::string& templatePath,
                     engine::Transform* parent = nullptr);

inline bool backPressed(engine::App& app) {
    return engine::input(app).getKeyDown(engine::Key::Escape);
}

template <class G>
bool menuSceneActive() {
    return currentApp().activeSceneName() == profile<G>().menuScene;
}

template <class G>
bool matchSceneActive() {
    return currentApp().activeSceneName() == profile<G>().matchScene;
}

// The overlay of the current scene, when it has one.
template <class G>
void showOverlay(double seconds, const std::string& text) {
    if (preloader<G>* overlay = preloader<G>::Inst) overlay->EnablePreloader(seconds, text);
}

template <class G>
void hideOverlay() {
    if (preloader<G>* overlay = preloader<G>::Inst) overlay->DisableLoader();
}

template <class G>
bool overlayShown() {
    preloader<G>* overlay = preloader<G>::Inst;
    return overlay && overlay->isShown();
}

// Whether the player's balance covers the stake of the game's matches.
template <class G>
bool coversStake() {
    return GS<G>::Inst && seam::player()._playerCoins >= GS<G>::Inst->betAmount;
}

// The not-enough-coins alert, which offers a rewarded advert.
template <class G>
void openRewardAlert() {
    openAlert<G>("reward", AlertKind::Reward, texts().AlertText, texts().rewardAlertMsg);
}

// The searching object's looks: trigger "clip1" or "clip2".
void playSearching(const Ref<GameObject>& searching, engine::App& app);

// One coin of a stake or winnings animation: from `from` along a path to `to`, shrinking and
// turning, destroyed when it arrives.
template <class Screen>
void flyCoin(Screen& screen, const std::string& coinPrefab, GameObject& from, GameObject& to) {
    engine::App& app = screen.app();
    GameObject* coin = app.instantiate(coinPrefab, &screen.transform());
    if (!coin) return;
    coin->transform().setPosition(from.transform().position());
    auto& tween = engine::tweens(app);
    tween.moveAlongPath(*coin, {to.transform().position()}, 1.5).setEase(engine::Ease::OutExpo);
    Ref<GameObject> made(coin);
    tween.scale(*coin, engine::Vec3(0.25f), 1.5)
        .setEase(engine::Ease::OutExpo)
        .setOnComplete([&screen, made] {
            if (made) screen.FinishAnim(*made);
        });
    tween.rotateLocal(*coin, {0, 80, 0}, 0.4)
        .setEase(engine::Ease::InExpo)
        .setOnComplete([&screen, made] {
            if (made) screen.FinishRotate(*made);
        });
}

// The bot's identity: four digits (leading zeros kept), a name and a picture.
PlayerInfo makeBot(engine::App& app, bool withUid);
std::string fourDigits(int value);

}  // namespace match::detail

// Every class template of the framework exists for the four games.
#define MATCH_INSTANTIATE(Class)                   \
    template class match::Class<match::Cricket>;   \
    template class match::Class<match::Pogwick>;   \
    template class match::Class<match::Superover>; \
    template class match::Class<match::Quiz>;
