// "tambolaMenu": the login screen shown, every other Tambola screen hidden, the preloader and
// the alert above them. Screens are laid out on a stage 700 units wide, scaled to the screen.
#include "scenes/tambola/tambola_scene.h"

#include "scenes/tambola/parts.h"

namespace scenes {
namespace {

using namespace tambola_parts;

void buildTambolaScene(App& app, const std::string& baseUrl) {
    registerTemplates(app);
    // Holds what is shared by the whole scene: the service address and the two popups, which are
    // given as template names and so must be registered under the same constants.
    auto& utility = app.createObject("GS").addComponent<tambola::tambola_utility>();
    utility.baseUrl = baseUrl;
    utility.tambolaMissPrefab = tambola::templates::missedGame;
    utility.gameOverPrefab = tambola::templates::gameOver;

    GameObject& canvas = engine::createCanvas(app, "Canvas", 0);
    GameObject& stage = engine::createWidget(app, "Stage", &canvas.transform());
    const float scale = static_cast<float>(app.screenWidth()) / kStageWidth;
    rectOf(stage).setSize({kStageWidth, stageHeight(app)});
    stage.transform().setLocalScale(engine::Vec3(scale, scale, 1));
    // Children of the stage are drawn in the order they are made, so the winners overlay, made
    // last, lies over the other screens. The alert, web view and preloader have canvases of their
    // own, where the sorting order decides instead.
    buildLogin(app, stage.transform());
    buildMenu(app, stage.transform());
    buildTicketScreen(app, stage.transform());
    buildPlay(app, stage.transform());
    buildCompleted(app, stage.transform());
    buildLeaderboard(app, stage.transform());
    buildWinners(app, stage.transform());
    buildAlert(app);
    buildWebView(app);
    buildPreloader(app);
}

}  // namespace

void registerTambolaScenes(engine::App& app, std::string servicesUrl) {
    const std::string baseUrl = servicesUrl + "tambola_gamma/api/v1/";
    app.registerScene("tambolaMenu", [baseUrl](engine::App& a) { buildTambolaScene(a, baseUrl); });
}

}  // namespace scenes
